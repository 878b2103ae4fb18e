#pragma once

#include "search/search_context.h"

namespace ifs {

// Maps the shadow point by this iteration's map, adds ln of the squared
// growth of its separation to lsum, puts it back 1e-5 from (xnew, ynew)
// along the new separation, and sets lyap = 0.721347 lsum / n (bits per
// iteration). Leaves x, y at the shadow point's old position. Draws no
// random number.
void LyapunovStep(SearchContext& ctx);

}  // namespace ifs
