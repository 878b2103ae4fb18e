#pragma once
// The picks (--min-dimension, --max-lyapunov, --min-coverage, --min-spread):
// a least dimension and a greatest Lyapunov exponent that keep only finds at
// least that complex, and a least coverage and spread that keep only finds
// that fill at least that much of the screen and of their box. The first two
// can only tighten the search's own test (dimension at least 1, Lyapunov
// exponent at most -0.2 in single precision), never loosen it; the measures
// of form are judged at the acceptance, where a find short of them is turned
// away as the test turns a candidate away. The options themselves are
// declared with the command line's (app/command.h, AddPicks).

#include <optional>
#include <string>

#include "search/form_measures.h"
#include "steps/judgement.h"

namespace ifs {

struct Picks {
  std::optional<double> min_dimension;
  std::optional<double> max_lyapunov;
  std::optional<double> min_coverage;
  std::optional<double> min_spread;

  bool any() const {
    return min_dimension.has_value() || max_lyapunov.has_value() || min_coverage.has_value() || min_spread.has_value();
  }
};

// The bounds of the test with these picks: the least dimension as given,
// the Lyapunov bound never above the search's own (a pick of -0.2 is the
// search's own bound, which compares with -0.2 in single precision).
Thresholds PickedBounds(const Picks& picks);

// The least measures of form the picks ask for (0 where they ask none).
FormMinimums PickedMinimums(const Picks& picks);

// The bounds the picks ask for; false with the reason when one is looser
// than the search's own, or a least coverage or spread is not from 0 to 1
// (below 0 it would keep every find, above 1 none). A bound given as -0.2
// is the search's own (the test compares with -0.2 in single precision).
bool PickedThresholds(const Picks& picks, Thresholds& bounds, std::string& why);

// " --min-dimension X --max-lyapunov Y --min-coverage C --min-spread S" for
// the picks given, to repeat a run or a find of it.
std::string PicksArguments(const Picks& picks);

}  // namespace ifs
