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

bool PickedThresholds(const PicksOptions& picks, Thresholds& bounds, std::string& why) {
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

}  // namespace ifs::app
