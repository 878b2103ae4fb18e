#pragma once
// The screen a candidate is drawn on, set up at iteration 1000: the 800 x
// 600 mode, the palette, the title, and the plot window that maps the
// attractor's box onto the screen.

#include "platform/screen.h"
#include "state/search_state.h"

namespace ifs {

// 800 x 600 mode (clears the screen), palette, title, and the plot window:
// the bounding box widened by 10 % of its width and height on each side.
void SetupScreen(SearchState& s, Screen& screen);

}  // namespace ifs
