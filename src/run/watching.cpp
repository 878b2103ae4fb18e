#include "run/watching.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/clock.h"
#include "run/run_board.h"

namespace ifs {
namespace {

constexpr double kSlice = 0.01;  // seconds between pumps while waiting

KeyPress PumpAll(const std::vector<EventSource*>& sources) {
  KeyPress key;
  for (EventSource* s : sources) {
    const KeyPress k = s->Pump();
    if (key.empty()) key = k;
  }
  return key;
}

}  // namespace

RateCap::RateCap(const SearchContext& ctx, double per_second, std::vector<EventSource*> others)
    : ctx_(ctx), per_second_(per_second), others_(std::move(others)) {}

KeyPress RateCap::Pump() {
  const double now = MonotonicSeconds();
  const std::uint64_t done = IterationsSoFar(ctx_);
  if (start_ < 0) {
    start_ = now;
    start_iterations_ = done;
    return {};
  }
  const double due = start_ + double(done - start_iterations_) / per_second_;
  if (now > due + 0.25) {
    // Behind (a beep or a pause held the search): start a new schedule
    // rather than racing to catch up.
    start_ = now;
    start_iterations_ = done;
    return {};
  }
  for (double t = MonotonicSeconds(); t < due; t = MonotonicSeconds()) {
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(kSlice, due - t)));
    const KeyPress key = PumpAll(others_);
    if (!key.empty()) return key;
  }
  return {};
}

bool PauseWatching(double seconds, const std::vector<EventSource*>& sources) {
  const double until = MonotonicSeconds() + seconds;
  for (double t = MonotonicSeconds(); t < until; t = MonotonicSeconds()) {
    if (!PumpAll(sources).empty()) return true;
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(kSlice, until - t)));
  }
  return false;
}

}  // namespace ifs
