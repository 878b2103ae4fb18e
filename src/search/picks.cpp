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

namespace {

// A bound that is not a finite number bounds nothing (NaN is refused as the
// command line is read; this is for the infinities).
bool Finite(const char* option, double value, std::string& why) {
  if (std::isfinite(value)) return true;
  why = std::string(option) + " " + (std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf") +
        " is not a finite number";
  return false;
}

}  // namespace

bool PickedThresholds(const Picks& picks, Thresholds& bounds, std::string& why) {
  if (picks.min_dimension) {
    const double x = *picks.min_dimension;
    if (!Finite("--min-dimension", x, why)) return false;
    if (x < DIM_MIN) {
      why = "--min-dimension " + JsonNumber(x) + " would loosen the search's own bound of 1: it can only tighten it";
      return false;
    }
  }
  if (picks.max_lyapunov) {
    const double y = *picks.max_lyapunov;
    if (!Finite("--max-lyapunov", y, why)) return false;
    if (double(float(y)) > LYAP_MAX) {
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
