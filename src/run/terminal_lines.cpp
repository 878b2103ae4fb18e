#include "run/terminal_lines.h"

#include <unistd.h>

#include "platform/visible_text.h"

namespace ifs {
namespace {

constexpr auto kListingGap = std::chrono::milliseconds(1000 / kListingsPerSecond);

}  // namespace

TerminalLines::TerminalLines(std::FILE* out, std::FILE* err)
    : out_(out), err_(err), status_enabled_(isatty(fileno(err)) != 0), out_is_terminal_(isatty(fileno(out)) != 0) {}

void TerminalLines::WipeLocked() {
  if (!status_shown_) return;
  std::fputs("\r\x1b[K", err_);
  std::fflush(err_);
  status_shown_ = false;
}

void TerminalLines::LineLocked(std::FILE* stream, const std::string& line) {
  WipeLocked();
  std::fputs(line.c_str(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

void TerminalLines::Record(const std::string& line) {
  std::lock_guard lock(mutex_);
  LineLocked(out_, line);
}

void TerminalLines::Listing(const std::string& line) {
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  if (out_is_terminal_ && listed_ && now - last_listing_ < kListingGap) {
    if (unlisted_++ == 0) {
      LineLocked(err_, "ifs-search: on a terminal " + std::to_string(kListingsPerSecond) +
                           " finds a second are listed at most, the others counted; every find's record goes to "
                           "stdout when it is not a terminal, or with --json");
    }
    return;
  }
  listed_ = true;
  last_listing_ = now;
  LineLocked(out_, line);
}

void TerminalLines::Message(const std::string& line) {
  std::lock_guard lock(mutex_);
  LineLocked(err_, Visible(line));
}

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

}  // namespace ifs
