#pragma once

#include "search/search_context.h"

namespace ifs {

// An accepted attractor: result caption, beep, the screen saved to
// fname in the output directory, the listener told, then two short tones
// (1000 Hz and 750 Hz, 0.3 ticks each) queued while the search goes on.
void AcceptAttractor(SearchContext& ctx);

}  // namespace ifs
