#pragma once
// Keystrokes from the terminal. When standard input is a terminal it is put
// in non-canonical mode without echo or signal keys for the life of this
// object (and put
// back as it was on every way out: destructor, exception, signal handled by
// the search); otherwise no keys are ever seen.

#include <termios.h>

#include "platform/keyboard.h"

namespace ifs {

class TerminalInput final : public EventSource {
 public:
  explicit TerminalInput(int fd = 0);
  ~TerminalInput() override;
  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;

  bool active() const { return active_; }
  KeyPress Pump() override;

 private:
  int fd_;
  bool active_ = false;
  termios saved_{};
};

}  // namespace ifs
