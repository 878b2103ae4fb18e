#pragma once

#include "state/random.h"
#include "state/search_state.h"

namespace ifs {

// Maps (x, y) to (xnew, ynew) by one of the two maps. A map is chosen (one
// random number, map 1 when r <= p1) only when x differs from xe, so the
// shadow call of the Lyapunov step reuses the map of the driver's call. The
// run counters turn into the colour: runs of map 1 restart at 170, runs of
// map 2 at 85, folded into 1..254.
void ChaosStep(SearchState& s, Random& rng);

}  // namespace ifs
