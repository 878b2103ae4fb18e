#include "platform/console.h"

#include <unistd.h>

namespace ifs {

Console::Console(std::FILE* out, std::FILE* err) : out_(out), err_(err), clears_(isatty(fileno(out)) != 0) {}

void Console::Print(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), err_);
  std::fputc('\n', err_);
  std::fflush(err_);
}

void Console::Clear() {
  if (!clears()) return;
  std::fputs("\x1b[2J\x1b[H", out_);
  std::fflush(out_);
}

}  // namespace ifs
