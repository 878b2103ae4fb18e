#pragma once

#include <array>

#include "state/random.h"
#include "state/search_state.h"

namespace ifs {

// Starts a new candidate: orbit at (0.05, 0.05) with its shadow point 1e-5 to
// the right, twelve coefficients drawn on the grid of tenths until both maps
// have |det| <= 1 and not both are singular, then p1, the per-candidate
// resets, STATE_ITERATE and the code. Draws 12 random numbers per attempt.
void NewCandidate(SearchState& s, Random& rng);

// The same start for the given coefficients (coef[1..12]) instead of random
// ones; no random number is drawn and the determinant test is not applied.
void StartCandidate(SearchState& s, const std::array<double, 13>& coef);

}  // namespace ifs
