#include "search/picks.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "output/json.h"
#include "platform/visible_text.h"

namespace ifs {

Thresholds PickedBounds(const Picks& picks) {
  Thresholds t;
  if (picks.min_dimension) t.dim_min = *picks.min_dimension;
  if (picks.max_lyapunov) t.lyap_max = std::min(*picks.max_lyapunov, LYAP_MAX);
  return t;
}

FormMinimums PickedMinimums(const Picks& picks) {
  FormMinimums m;
  if (picks.min_coverage) m.coverage = *picks.min_coverage;
  if (picks.min_spread) m.spread = *picks.min_spread;
  return m;
}

namespace {

// A bound that is not a finite number bounds nothing (NaN is refused as the
// command line is read; this is for the infinities).
bool Finite(const char* option, double value, std::string& why) {
  if (std::isfinite(value)) return true;
  why = std::string(option) + " " +
        (std::isnan(value) ? "nan"
         : value > 0       ? "inf"
                           : "-inf") +
        " is not a finite number";
  return false;
}

}  // namespace

bool PickedThresholds(const Picks& picks, Thresholds& bounds, std::string& why) {
  if (picks.min_dimension) {
    const double x = *picks.min_dimension;
    if (!Finite("--min-dimension", x, why)) return false;
    if (x < DIM_MIN) {
      why = "--min-dimension: " + Quoted(JsonNumber(x)) +
            " is not a number of 1 or more: it would loosen the search's own bound of 1, and a pick only tightens it";
      return false;
    }
  }
  if (picks.max_lyapunov) {
    const double y = *picks.max_lyapunov;
    if (!Finite("--max-lyapunov", y, why)) return false;
    if (double(float(y)) > LYAP_MAX) {
      why = "--max-lyapunov: " + Quoted(JsonNumber(y)) +
            " is not a number of -0.2 or less: it would loosen the search's own bound of -0.2, and a pick only "
            "tightens it";
      return false;
    }
  }
  for (const auto& [option, measure, value] : {std::tuple{"--min-coverage", "coverage", picks.min_coverage},
                                               std::tuple{"--min-spread", "spread", picks.min_spread}}) {
    if (!value) continue;
    if (!Finite(option, *value, why)) return false;
    if (*value < 0 || *value > 1) {
      why = std::string(option) + ": " + Quoted(JsonNumber(*value)) + " is not a number from 0 to 1: a find's " + measure +
            " lies between them, so " + (*value < 0 ? "it would keep every find" : "it would keep none");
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
  if (picks.min_coverage) args += " --min-coverage " + JsonNumber(*picks.min_coverage);
  if (picks.min_spread) args += " --min-spread " + JsonNumber(*picks.min_spread);
  return args;
}

}  // namespace ifs
