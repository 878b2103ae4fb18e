#pragma once
// The driver's own checks at the end of every iteration: the steps
// (steps/iteration.h) give their verdict, and the search acts on it.

#include "search/search_context.h"

namespace ifs {

// The checks that end every iteration, in this order: Lyapunov and
// dimension estimates; acceptance after 201000 iterations; escape when
// |xnew| + |ynew| > 1e6; from iteration 999 rejection when dim < 1 or
// lyap > -0.2; STATE_QUIT on a key; then the point and n advance.
void CheckStep(SearchContext& ctx);

}  // namespace ifs
