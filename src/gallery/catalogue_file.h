#pragma once
// The catalogue file of one source: its lines appended one by one while
// the run goes, each whole or not at all, and read back.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "search/find_lines.h"

namespace ifs {

// Appends lines so that a reader, or a run killed at any point, sees only
// whole ones: each goes out in one write and is synced before Append
// returns, and one that the disk took only in part is cut off again.
class CatalogueAppender {
 public:
  CatalogueAppender() = default;
  ~CatalogueAppender();
  CatalogueAppender(const CatalogueAppender&) = delete;
  CatalogueAppender& operator=(const CatalogueAppender&) = delete;

  // Starts the catalogue at `path` anew, empty; false with the reason (the
  // first Append tries again).
  bool Start(const std::filesystem::path& path, std::string& why);
  // `line` and a newline at the end of the file; false with the reason,
  // the file as it was.
  bool Append(std::string_view line, std::string& why);

 private:
  bool Open(int flags, std::string& why);

  std::filesystem::path path_;
  int fd_ = -1;
};

// Every line of the catalogue at `path`, in order; false with the reason
// (naming the line) when it cannot be read or a line is not a find.
bool ReadCatalogueFile(const std::filesystem::path& path, std::vector<Find>& entries, std::string& why);

}  // namespace ifs
