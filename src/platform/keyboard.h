#pragma once
// The keyboard as the search polls it: PollKey never waits and runs in every
// iteration, so its fast path is a countdown. Only every few thousand calls,
// and then only once a few milliseconds have passed, are the event sources
// (terminal, signals, window) actually asked.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ifs {

// One keystroke: one character, or two (NUL and a scan code) for function
// and cursor keys. Empty when no key was waiting.
struct KeyPress {
  char chars[2] = {0, 0};
  int length = 0;
  bool empty() const { return length == 0; }
  std::string str() const { return std::string(chars, std::size_t(length)); }
  static KeyPress Char(char c) { return KeyPress{{c, 0}, 1}; }
  static KeyPress Extended(char scan) { return KeyPress{{0, scan}, 2}; }
};

// Anything that can end the search like a key, or that needs a moment of
// the search's thread every few milliseconds (a window to present, a status
// line to refresh). Pump returns a waiting keystroke, taking it out.
class EventSource {
 public:
  virtual ~EventSource() = default;
  virtual KeyPress Pump() = 0;
};

class Keyboard {
 public:
  struct Pacing {
    int calls_per_check = 1024;                // polls between clock reads
    std::chrono::microseconds interval{4000};  // least time between pumps
  };

  Keyboard() = default;
  explicit Keyboard(Pacing pacing) : pacing_(pacing) {}

  void AddSource(EventSource* source) { sources_.push_back(source); }

  KeyPress PollKey() {
    if (--countdown_ > 0) return {};
    countdown_ = pacing_.calls_per_check;
    return Check();
  }

 private:
  KeyPress Check();

  Pacing pacing_{};
  int countdown_ = 1;
  std::chrono::steady_clock::time_point last_{};
  std::vector<EventSource*> sources_;
};

}  // namespace ifs
