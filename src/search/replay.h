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

#include "platform/screen.h"
#include "search/inspection.h"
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

// One stream played on from candidate to candidate, for several finds of
// it in the order found: each is reached from the one before, never from
// the start again.
class StreamReplay {
 public:
  StreamReplay(std::uint64_t seed, unsigned stream, const Thresholds& bounds);

  // Plays on until candidate number `candidate` (from 1, as the search
  // counts them) has been drawn, running every candidate before it to its
  // end. False when it lies behind, or when `stop` was set on the way.
  bool PlayTo(std::uint64_t candidate, const std::atomic<bool>* stop = nullptr);

  // Runs the candidate drawn last to its end as the search ran it, drawing
  // it on `screen` as the search did (the result caption included when it
  // is accepted), and what became of it.
  Inspection DrawCurrent(Screen& screen);

  const SearchState& state() const { return s_; }
  const Random& rng() const { return rng_; }
  std::uint64_t candidate() const { return candidate_; }

 private:
  void FinishCurrent();

  Thresholds bounds_;
  SearchState s_;
  Random rng_;
  std::uint64_t candidate_ = 0;  // the number of the candidate drawn last
  bool current_done_ = true;     // it has been run to its end
};

}  // namespace ifs
