#include "platform/signal_watch.h"

#include <sys/signalfd.h>
#include <unistd.h>

namespace ifs {

SignalWatch::SignalWatch() {
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGINT);
  sigaddset(&mask, SIGTERM);
  sigaddset(&mask, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &mask, &old_mask_);
  fd_ = signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
}

SignalWatch::~SignalWatch() {
  if (fd_ >= 0) close(fd_);
  pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

KeyPress SignalWatch::Pump() {
  if (fd_ >= 0) {
    signalfd_siginfo info;
    while (read(fd_, &info, sizeof info) == ssize_t(sizeof info)) {
      int expected = 0;
      caught_.compare_exchange_strong(expected, int(info.ssi_signo));
    }
  }
  return Caught() ? KeyPress::Char('\x03') : KeyPress{};
}

}  // namespace ifs
