#pragma once
// Search-time picks: a least dimension and a greatest Lyapunov exponent
// that keep only finds at least that complex. They tighten the search's own
// test (dimension at least 1, Lyapunov exponent at most -0.2 in single
// precision); whether a pick would loosen it is the command line's to check.

#include <optional>
#include <string>

#include "steps/judgement.h"

namespace ifs {

struct Picks {
  std::optional<double> min_dimension;
  std::optional<double> max_lyapunov;

  bool any() const { return min_dimension.has_value() || max_lyapunov.has_value(); }
};

// The bounds of the test with these picks: the least dimension as given,
// the Lyapunov bound never above the search's own (a pick of -0.2 is the
// search's own bound, which compares with -0.2 in single precision).
Thresholds PickedBounds(const Picks& picks);

// " --min-dimension X --max-lyapunov Y" for the picks given, to repeat a
// run or a find of it.
std::string PicksArguments(const Picks& picks);

}  // namespace ifs
