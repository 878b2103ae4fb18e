#pragma once
// The drawing step of an iteration.

#include "platform/screen.h"
#include "state/search_state.h"

namespace ifs {

// Iteration 1000: sets up the screen (drawing/plot_window.h). From
// iteration 1001: plots the current point in its run colour when it lies
// strictly inside the plot window.
void PlotStep(SearchState& s, Screen& screen);

}  // namespace ifs
