#pragma once
// SIGINT, SIGTERM and SIGHUP end the search like a keystroke. They are
// blocked for the process and read from a signalfd by the event pump, so the
// search ends at the end of an iteration, through the normal exit sequence,
// never in the middle of writing a file. Construct it on the main thread
// before any other thread starts, so every thread inherits the mask.

#include <atomic>
#include <csignal>

#include "platform/keyboard.h"

namespace ifs {

class SignalWatch final : public EventSource {
 public:
  SignalWatch();
  ~SignalWatch() override;
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Returns a key (Ctrl-C) once a signal has arrived, and on every pump after.
  KeyPress Pump() override;
  bool Caught() const { return caught_.load(std::memory_order_relaxed) != 0; }
  int Signal() const { return caught_.load(std::memory_order_relaxed); }

 private:
  int fd_ = -1;
  sigset_t old_mask_{};
  std::atomic<int> caught_{0};
};

// Lets a worker thread see a stop decided elsewhere (a key or a signal seen
// by the main thread, or a count reached): a key once the flag is set.
class StopFlagSource final : public EventSource {
 public:
  explicit StopFlagSource(const std::atomic<bool>& flag) : flag_(flag) {}
  KeyPress Pump() override {
    return flag_.load(std::memory_order_relaxed) ? KeyPress::Char('\x03') : KeyPress{};
  }

 private:
  const std::atomic<bool>& flag_;
};

}  // namespace ifs
