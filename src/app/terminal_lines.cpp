#include "app/terminal_lines.h"

#include <unistd.h>

#include "platform/visible_text.h"

namespace ifs::app {

TerminalLines::TerminalLines(std::FILE* out, std::FILE* err)
    : out_(out),
      err_(err),
      status_enabled_(isatty(fileno(err)) != 0),
      out_is_terminal_(isatty(fileno(out)) != 0) {}

void TerminalLines::WipeLocked() {
  if (!status_shown_) return;
  std::fputs("\r\x1b[K", err_);
  std::fflush(err_);
  status_shown_ = false;
}

void TerminalLines::Line(std::FILE* stream, const std::string& line) {
  std::lock_guard lock(mutex_);
  WipeLocked();
  std::fputs(line.c_str(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

void TerminalLines::Record(const std::string& line) { Line(out_, line); }

void TerminalLines::Message(const std::string& line) { Line(err_, Visible(line)); }

void TerminalLines::Status(const std::string& line) {
  if (!status_enabled_) return;
  std::lock_guard lock(mutex_);
  std::fputs("\r\x1b[K", err_);
  std::fputs(line.c_str(), err_);
  std::fflush(err_);
  status_shown_ = true;
}

void TerminalLines::EndStatus() {
  std::lock_guard lock(mutex_);
  WipeLocked();
}

}  // namespace ifs::app
