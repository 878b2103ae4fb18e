#include "search/picks.h"

#include <algorithm>
#include <cmath>

#include "output/json.h"

namespace ifs {

Thresholds PickedBounds(const Picks& picks) {
  Thresholds t;
  if (picks.min_dimension) t.dim_min = *picks.min_dimension;
  if (picks.max_lyapunov) t.lyap_max = std::min(*picks.max_lyapunov, LYAP_MAX);
  return t;
}

bool PickedThresholds(const Picks& picks, Thresholds& bounds, std::string& why) {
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

std::string PicksArguments(const Picks& picks) {
  std::string args;
  if (picks.min_dimension) args += " --min-dimension " + JsonNumber(*picks.min_dimension);
  if (picks.max_lyapunov) args += " --max-lyapunov " + JsonNumber(*picks.max_lyapunov);
  return args;
}

}  // namespace ifs
