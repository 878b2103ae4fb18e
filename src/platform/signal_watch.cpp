#include "platform/signal_watch.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace ifs {
namespace {

// The default action back for a signal that was ignored; blocked, it then
// waits in the signalfd instead of being thrown away.
void TakeBack(int signal, struct sigaction& old) {
  sigaction(signal, nullptr, &old);
  if (old.sa_handler != SIG_IGN) return;
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(signal, &dfl, nullptr);
}

}  // namespace

SignalWatch::SignalWatch() {
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGINT);
  sigaddset(&mask, SIGTERM);
  sigaddset(&mask, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &mask, &old_mask_);
  TakeBack(SIGINT, old_int_);
  TakeBack(SIGTERM, old_term_);
  fd_ = signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
}

SignalWatch::~SignalWatch() {
  if (fd_ >= 0) close(fd_);
  sigaction(SIGINT, &old_int_, nullptr);
  sigaction(SIGTERM, &old_term_, nullptr);
  pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

void SignalWatch::Read() {
  if (fd_ < 0) return;
  signalfd_siginfo info;
  while (read(fd_, &info, sizeof info) == ssize_t(sizeof info)) {
    int expected = 0;
    caught_.compare_exchange_strong(expected, int(info.ssi_signo));
  }
}

KeyPress SignalWatch::Pump() {
  Read();
  return Caught() ? KeyPress::Char('\x03') : KeyPress{};
}

bool SignalWatch::Wait(int milliseconds) {
  if (!Caught() && fd_ >= 0) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, milliseconds) > 0) Read();
  }
  return Caught();
}

SignalFlag::SignalFlag(SignalWatch& watch) : watch_(watch) {
  thread_ = std::thread([this] {
    while (!done_.load()) {
      if (watch_.Wait(50)) {
        raised_.store(true);
        return;
      }
    }
  });
}

SignalFlag::~SignalFlag() {
  done_.store(true);
  thread_.join();
}

}  // namespace ifs
