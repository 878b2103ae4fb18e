#include "search/replay.h"

#include "drawing/palette.h"
#include "steps/iteration.h"
#include "steps/new_candidate.h"

namespace ifs {

StreamReplay::StreamReplay(std::uint64_t seed, unsigned stream, const Thresholds& bounds)
    : bounds_(bounds), rng_(Random::ForStream(seed, stream)) {
  s_.palette = BuildPalette();
}

void StreamReplay::FinishCurrent() {
  if (current_done_) return;
  // The candidate to its end, as the driver runs it: accepted, escaped or
  // rejected, it is followed by the next one.
  for (;;) {
    MapAndPlot(s_, rng_, nullptr);
    const Judgement j = EstimateAndJudge(s_, rng_, bounds_);
    Advance(s_);
    if (j.ends()) break;
  }
  current_done_ = true;
}

bool StreamReplay::PlayTo(std::uint64_t candidate, const std::atomic<bool>* stop) {
  if (candidate < candidate_ || (candidate == candidate_ && current_done_)) return false;
  while (candidate_ < candidate) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return false;
    FinishCurrent();
    NewCandidate(s_, rng_);
    ++candidate_;
    current_done_ = false;
  }
  return true;
}

Inspection StreamReplay::DrawCurrent(Screen& screen) {
  InspectionOptions options;
  options.thresholds = bounds_;
  const Inspection result = RunInspection(s_, rng_, &screen, options);
  Advance(s_);  // the search's last step of it
  current_done_ = true;
  return result;
}

Replay ReplayToCandidate(std::uint64_t seed, unsigned stream, const Thresholds& bounds, std::string_view code,
                         std::uint64_t max_candidates, SearchState& s, Random& rng, const std::atomic<bool>* stop) {
  StreamReplay replay(seed, stream, bounds);
  Replay result;
  while (replay.PlayTo(replay.candidate() + 1, stop)) {
    result.candidate = replay.candidate();
    if (replay.state().code == code) {
      result.found = true;
      break;
    }
    if (result.candidate >= max_candidates) break;
  }
  s = replay.state();
  rng = replay.rng();
  return result;
}

}  // namespace ifs
