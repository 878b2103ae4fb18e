#include "app/picks.h"

#include <cmath>

#include "output/json.h"

namespace ifs::app {

void AddPicksOptions(CLI::App& app, PicksOptions& picks) {
  app.add_option("--min-dimension", picks.min_dimension,
                 "Keep only candidates whose correlation dimension is at least X (1 or more: the search's own bound "
                 "is 1) wherever the test applies");
  app.add_option("--max-lyapunov", picks.max_lyapunov,
                 "Keep only candidates whose Lyapunov exponent is at most Y (-0.2 or less: the search's own bound "
                 "is -0.2) wherever the test applies");
}

bool PickedThresholds(const PicksOptions& picks, Thresholds& bounds, std::string& why) {
  if (picks.min_dimension) {
    const double x = *picks.min_dimension;
    if (!std::isfinite(x) || x < DIM_MIN) {
      why = "--min-dimension " + JsonNumber(x) + " would loosen the search's own bound of 1: it can only tighten it";
      return false;
    }
  }
  if (picks.max_lyapunov) {
    const double y = *picks.max_lyapunov;
    if (!std::isfinite(y) || double(float(y)) > LYAP_MAX) {
      why = "--max-lyapunov " + JsonNumber(y) + " would loosen the search's own bound of -0.2: it can only tighten it";
      return false;
    }
  }
  bounds = PickedBounds(picks);
  return true;
}

}  // namespace ifs::app
