#pragma once
// The order of the steps of one iteration, shared by the search and by the
// inspection of a single code: the point mapped, the box widened and the
// point drawn; the two estimators and what the checks find; the point moved
// on. What is done with the verdict is the caller's.

#include "platform/screen.h"
#include "state/random.h"
#include "state/search_state.h"
#include "steps/judgement.h"

namespace ifs {

// ChaosStep, CollectBounds, then PlotStep when there is a screen. (x, y)
// is still the current point afterwards.
void MapAndPlot(SearchState& s, Random& rng, Screen* screen);

// LyapunovStep, DimensionStep, then the findings of the checks.
Judgement EstimateAndJudge(SearchState& s, Random& rng, const Thresholds& bounds = {});

// The end of an iteration: the point moves to its image and n grows.
inline void Advance(SearchState& s) {
  s.x = s.xnew;
  s.y = s.ynew;
  s.n = s.n + 1;
}

}  // namespace ifs
