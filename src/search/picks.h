#pragma once
// The picks (--min-dimension, --max-lyapunov): a least dimension and a
// greatest Lyapunov exponent that keep only finds at least that complex.
// They can only tighten the search's own test (dimension at least 1,
// Lyapunov exponent at most -0.2 in single precision), never loosen it.
// The options themselves are declared with the command line's
// (app/command.h, AddPicks).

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

// The bounds the picks ask for; false with the reason when one is looser
// than the search's own. A bound given as -0.2 is the search's own (the
// test compares with -0.2 in single precision).
bool PickedThresholds(const Picks& picks, Thresholds& bounds, std::string& why);

// " --min-dimension X --max-lyapunov Y" for the picks given, to repeat a
// run or a find of it.
std::string PicksArguments(const Picks& picks);

}  // namespace ifs
