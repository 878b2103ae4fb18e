#pragma once
// SIGINT, SIGTERM and SIGHUP end the program's work like a keystroke. They
// are blocked for the process and read from a signalfd, so the work ends at
// a point of its own choosing (the end of an iteration, between two groups
// of chains, between two rows of an image), never in the middle of writing
// a file, and the command exits with 128 + the signal's number. Construct it
// on the main thread before any other thread starts, so every thread
// inherits the mask.
//
// A shell starts a background command of a script with SIGINT ignored; the
// watch takes SIGINT and SIGTERM back (an ignored signal would never reach
// the signalfd), so `kill -INT` still ends such a command cleanly. SIGHUP
// stays ignored when it was: that is what nohup asks for.

#include <atomic>
#include <csignal>
#include <thread>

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
  // Waits up to `milliseconds` for a signal; whether one has arrived.
  bool Wait(int milliseconds);
  bool Caught() const { return caught_.load(std::memory_order_relaxed) != 0; }
  int Signal() const { return caught_.load(std::memory_order_relaxed); }

 private:
  void Read();

  int fd_ = -1;
  sigset_t old_mask_{};
  struct sigaction old_int_ {
  }, old_term_{};
  std::atomic<int> caught_{0};
};

// A flag that long work looks at now and then, raised by a thread of its
// own as soon as the watch sees a signal.
class SignalFlag {
 public:
  explicit SignalFlag(SignalWatch& watch);
  ~SignalFlag();
  SignalFlag(const SignalFlag&) = delete;
  SignalFlag& operator=(const SignalFlag&) = delete;

  const std::atomic<bool>& raised() const { return raised_; }

 private:
  SignalWatch& watch_;
  std::atomic<bool> raised_{false};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// Lets a worker thread see a stop decided elsewhere (a key or a signal seen
// by the main thread, or a count reached): a key once the flag is set.
class StopFlagSource final : public EventSource {
 public:
  explicit StopFlagSource(const std::atomic<bool>& flag) : flag_(flag) {}
  KeyPress Pump() override { return flag_.load(std::memory_order_relaxed) ? KeyPress::Char('\x03') : KeyPress{}; }

 private:
  const std::atomic<bool>& flag_;
};

}  // namespace ifs
