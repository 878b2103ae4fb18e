#pragma once

#include "state/random.h"
#include "state/search_state.h"

namespace ifs {

// Maps the shadow point by this iteration's map, adds ln of the squared
// growth of its separation to lsum, puts it back 1e-5 from (xnew, ynew)
// along the new separation, and sets lyap = 0.721347 lsum / n (bits per
// iteration). Leaves x, y at the shadow point's old position. Its call of
// ChaosStep finds x equal to xe and so draws no random number.
void LyapunovStep(SearchState& s, Random& rng);

}  // namespace ifs
