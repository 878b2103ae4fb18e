#pragma once
// The catalogue file of one source: its lines appended one by one while
// the run goes, each whole or not at all, and read back.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "output/file_lock.h"
#include "search/find_lines.h"

namespace ifs {

// Appends lines so that a reader, or a run killed at any point, sees only
// whole ones: each goes out in one write, and one that the disk took only
// in part is cut off again. Append syncs each line before it returns;
// Write leaves the sync to Sync, once for many lines. It never removes or
// rewrites a line that is there: the lines go after them.
class CatalogueAppender {
 public:
  CatalogueAppender() = default;
  ~CatalogueAppender();
  CatalogueAppender(const CatalogueAppender&) = delete;
  CatalogueAppender& operator=(const CatalogueAppender&) = delete;

  // Opens the catalogue at `path` (made if it is not there) and takes the
  // lock that says this process writes it (output/file_lock.h), held until
  // Release or the end of the process. kHeld: a live process writes it, and
  // nothing was opened; kUnsupported: open, without a lock; kFailed: not
  // open, with the reason (the first Append tries again).
  FileLock Claim(const std::filesystem::path& path, std::string& why);
  // Closes the file, and so lets its lock go.
  void Release();
  // The size of the file as open now (0 when it is not).
  std::uint64_t Size() const;
  // `line` and a newline at the end of the file; false with the reason,
  // the file as it was.
  bool Append(std::string_view line, std::string& why);
  bool Write(std::string_view line, std::string& why);
  // What was written is on the disk; false with the reason.
  bool Sync(std::string& why);

 private:
  bool Open(int flags, std::string& why);

  std::filesystem::path path_;
  int fd_ = -1;
};

// What a catalogue holds besides its finds: the lines that could not be
// taken (not a find, or cut off at the end: a run killed in the middle of
// an append, a copy made while it ran), each by its number from 1 and the
// reason, and how many lines repeated the find of an earlier line (the
// same seed, stream and candidate: a catalogue appended to itself).
struct CatalogueDamage {
  struct Line {
    std::size_t number = 0;
    std::string why;
  };
  std::vector<Line> skipped;
  std::size_t repeats = 0;
};

// Every whole line of the catalogue at `path` that is a find, in order,
// each find once; the rest in `damage` ("is cut off ...", "is not a find:
// ..."). False with the reason only when the file cannot be read.
bool ReadCatalogueFile(const std::filesystem::path& path, std::vector<Find>& entries, CatalogueDamage& damage,
                       std::string& why);

// The same, where any damage is a failure: false with the reason naming
// the first line that could not be taken.
bool ReadCatalogueFile(const std::filesystem::path& path, std::vector<Find>& entries, std::string& why);

}  // namespace ifs
