#include "search/picks.h"

#include <algorithm>

#include "output/json.h"

namespace ifs {

Thresholds PickedBounds(const Picks& picks) {
  Thresholds t;
  if (picks.min_dimension) t.dim_min = *picks.min_dimension;
  if (picks.max_lyapunov) t.lyap_max = std::min(*picks.max_lyapunov, LYAP_MAX);
  return t;
}

std::string PicksArguments(const Picks& picks) {
  std::string args;
  if (picks.min_dimension) args += " --min-dimension " + JsonNumber(*picks.min_dimension);
  if (picks.max_lyapunov) args += " --max-lyapunov " + JsonNumber(*picks.max_lyapunov);
  return args;
}

}  // namespace ifs
