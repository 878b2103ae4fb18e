#pragma once

#include "platform/screen.h"
#include "state/search_state.h"

namespace ifs {

// Iteration 1000: sets up the screen. From iteration 1001: plots the current
// point in its run colour when it lies strictly inside the plot window.
void PlotStep(SearchState& s, Screen& screen);

// 800 x 600 mode (clears the screen), palette, title, and the plot window:
// the bounding box widened by 10 % of its width and height on each side.
void SetupScreen(SearchState& s, Screen& screen);

}  // namespace ifs
