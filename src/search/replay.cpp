#include "search/replay.h"

#include "display/palette.h"
#include "search/iteration.h"
#include "steps/new_candidate.h"

namespace ifs {

Replay ReplayToCandidate(std::uint64_t seed, unsigned stream, const Thresholds& bounds, std::string_view code,
                         std::uint64_t max_candidates, SearchState& s, Random& rng, const std::atomic<bool>* stop) {
  s = SearchState{};
  s.palette = BuildPalette();
  rng = Random::ForStream(seed, stream);
  Replay replay;
  for (;;) {
    NewCandidate(s, rng);
    ++replay.candidate;
    if (s.code == code) {
      replay.found = true;
      return replay;
    }
    if (replay.candidate >= max_candidates || (stop != nullptr && stop->load(std::memory_order_relaxed))) {
      return replay;
    }
    // The candidate to its end, as the driver runs it: accepted, escaped or
    // rejected, it is followed by the next one.
    for (;;) {
      MapAndPlot(s, rng, nullptr);
      const Judgement j = EstimateAndJudge(s, rng, bounds);
      Advance(s);
      if (j.ends()) break;
    }
  }
}

}  // namespace ifs
