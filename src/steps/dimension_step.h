#pragma once

#include "state/random.h"
#include "state/search_state.h"

namespace ifs {

// Correlation dimension from close returns: from iteration 200 on, counts
// the iterations in which (xnew, ynew) lies within the large radius
// (sqrt(0.001) of the box diagonal) and within the small one (ten times
// smaller) of a reference point, which is replaced with probability 0.02 in
// every iteration from 201 (one random number each). dim = log10(nlarge /
// nsmall), recomputed only when nsmall grows.
void DimensionStep(SearchState& s, Random& rng);

}  // namespace ifs
