#include "platform/terminal_input.h"

#include <poll.h>
#include <unistd.h>

namespace ifs {

TerminalInput::TerminalInput(int fd) : fd_(fd) {
  if (!isatty(fd_) || tcgetattr(fd_, &saved_) != 0) return;
  termios raw = saved_;
  // Keys arrive one by one and are not echoed. Ctrl-C, Ctrl-Z and the quit
  // key arrive as keystrokes too, like any key on the old keyboard: they end
  // the search through its exit sequence, and a parent such as make sees a
  // clean exit rather than an interrupt.
  raw.c_lflag &= tcflag_t(~(ICANON | ECHO | ISIG));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  active_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
}

TerminalInput::~TerminalInput() {
  if (active_) tcsetattr(fd_, TCSANOW, &saved_);
}

KeyPress TerminalInput::Pump() {
  if (!active_) return {};
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return {};
  // Take the whole keystroke: function and cursor keys arrive as an escape
  // sequence, which counts as one extended key.
  unsigned char buf[32];
  const ssize_t got = read(fd_, buf, sizeof buf);
  if (got <= 0) return {};
  if (got > 1 && buf[0] == 0x1b) return KeyPress::Extended(static_cast<char>(buf[got - 1]));
  return KeyPress::Char(static_cast<char>(buf[0]));
}

}  // namespace ifs
