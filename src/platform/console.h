#pragma once
// The text console: lines printed for the user, and the clear of the text
// screen at start and exit. Clearing only happens on a terminal, and not
// once the program has shown records there that the user wants to keep.

#include <cstdio>
#include <string_view>

namespace ifs {

class Console {
 public:
  // Lines go to `err` (they are messages); clears go to `out` when it is a
  // terminal.
  explicit Console(std::FILE* out = stdout, std::FILE* err = stderr);

  void Print(std::string_view line);
  void Clear();
  // From now on Clear leaves the terminal as it is.
  void KeepScreen() { keep_ = true; }
  bool clears() const { return clears_ && !keep_; }

 private:
  std::FILE* out_;
  std::FILE* err_;
  bool clears_;
  bool keep_ = false;
};

}  // namespace ifs
