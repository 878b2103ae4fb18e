#pragma once
// A search played again up to one of its candidates: the same seed and
// stream, the same steps in the same order, without a screen and without
// saving (neither touches the orbit, the estimates or the random numbers).
// When the candidate is reached the state record and the generator are the
// search's own at its start, the dimension carried over from the candidate
// before it and the run counters included, so that running it from there
// repeats the find's numbers exactly.

#include <atomic>
#include <cstdint>
#include <string_view>

#include "state/random.h"
#include "state/search_state.h"
#include "steps/judgement.h"

namespace ifs {

struct Replay {
  bool found = false;
  std::uint64_t candidate = 0;  // its number in the search (or the candidates tried)
};

// Plays stream `stream` of `seed` (searched with the test's `bounds`) until
// a candidate with `code` is drawn, trying at most `max_candidates`; `stop`,
// when set, ends it early (not found). `s` and `rng` are left at the start
// of that candidate.
Replay ReplayToCandidate(std::uint64_t seed, unsigned stream, const Thresholds& bounds, std::string_view code,
                         std::uint64_t max_candidates, SearchState& s, Random& rng,
                         const std::atomic<bool>* stop = nullptr);

}  // namespace ifs
