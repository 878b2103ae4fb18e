#include "steps/iteration.h"

#include "steps/chaos_step.h"
#include "steps/collect_bounds.h"
#include "steps/dimension_step.h"
#include "steps/lyapunov_step.h"
#include "steps/plot_step.h"

namespace ifs {

void MapAndPlot(SearchState& s, Random& rng, Screen* screen) {
  ChaosStep(s, rng);
  CollectBounds(s);
  if (screen != nullptr) PlotStep(s, *screen);
}

Judgement EstimateAndJudge(SearchState& s, Random& rng, const Thresholds& bounds) {
  LyapunovStep(s, rng);
  DimensionStep(s, rng);
  return JudgeIteration(s, bounds);
}

}  // namespace ifs
