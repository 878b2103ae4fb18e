#pragma once
// Measures of a find's form, made once at its acceptance, that tell a
// picture worth a look from a dud:
//
// - coverage: the share of the screen's plot area (the 800 x 586 pixels
//   below the text row) that the accepted screen lights;
// - spread: the area of the box holding the middle 98 % of the points of a
//   measuring orbit over that of the box holding 99.9 % of them (each box
//   cut off equally on its four sides, search/trimmed_box.h): near 1 for an
//   attractor that fills its box, near 0 for a small core whose rays reach
//   far out; an extent that is nil in the larger box counts as filled;
// - balance: how evenly the two maps share the orbit, twice the
//   probability of the less likely one: 1 for an even share, 0 when one
//   map alone makes it;
// - worth: a score of the picture the measuring orbit makes in a poster's
//   frame, from 0 to 1 (search/picture_worth.h): high for the finds a
//   person would hang on a wall, low for blobs, starbursts, lines and dust.
//
// The measuring orbit is a pure function of the code: the chaos game of the
// two maps alone (map 1 drawn with probability p1, as the search draws it),
// in four chains from the standard start that each leave out their first
// 256 points (a find's orbit contracts by 2^-0.2 or more an iteration), on
// a generator of its own seeded from the code's letters, never the
// search's. So the measures of a find are the same whichever way the search
// ran (its engine's steps or its lanes), and the search's random numbers
// are untouched. The spread and the worth are functions of the code alone.

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/screen.h"
#include "state/random.h"
#include "state/search_state.h"

namespace ifs {

// Not a number where they were not made.
struct FormMeasures {
  double coverage = std::numeric_limits<double>::quiet_NaN();
  double spread = std::numeric_limits<double>::quiet_NaN();
  double balance = std::numeric_limits<double>::quiet_NaN();
  double worth = std::numeric_limits<double>::quiet_NaN();
};

// The least coverage and spread a find must have to be kept (the picks
// --min-coverage and --min-spread; 0: any). A measure that was not made
// does not turn a find away.
struct FormMinimums {
  double coverage = 0;
  double spread = 0;

  bool any() const { return coverage > 0 || spread > 0; }
  bool Keeps(const FormMeasures& form) const { return !(form.coverage < coverage) && !(form.spread < spread); }
};

constexpr std::size_t kSpreadChains = 4;
constexpr std::uint64_t kSpreadSkip = 256;     // points each chain leaves out
constexpr std::uint64_t kSpreadPoints = 4096;  // points measured, all chains together
constexpr double kBulkShare = 0.98;            // the bulk's box ...
constexpr double kNearlyAllShare = 0.999;      // ... over this one's

// The measuring orbit's points, fewer than kSpreadPoints when it escapes
// (beyond the search's escape limit), none when it escapes at once.
struct MeasuringOrbit {
  std::vector<double> xs, ys;
};
MeasuringOrbit MeasuringOrbitOf(const std::array<double, 13>& coef, double p1, std::string_view code);

// The same chaos game of the maps coef[1..12], on the generator `rng`: four
// chains from the standard start, each leaving out its first kSpreadSkip
// points, kSpreadPoints in all (fewer after an escape).
MeasuringOrbit ChaosGameOrbit(const std::array<double, 13>& coef, double p1, Random& rng);

// What the measuring orbit tells of the form: its spread and its worth
// (both 0 without points).
struct OrbitMeasures {
  double spread = 0;
  double worth = 0;
};
OrbitMeasures MeasureOrbit(const MeasuringOrbit& orbit);

// The lit share of the screen's plot area.
double Coverage(const Screen& screen);

// The spread of the two maps coef[1..12] with map 1's probability p1; the
// generator is seeded from `code`. An orbit that escapes (beyond the
// search's escape limit) is measured on the points it had; with none at all
// its spread is 0.
double Spread(const std::array<double, 13>& coef, double p1, std::string_view code);

// The worth of the two maps of a valid code (state/code.h), with map 1's
// probability as the search gives it: the find's worth, whichever search
// found it.
double WorthOfCode(std::string_view code);

// 2 min(p1, 1 - p1).
double Balance(double p1);

// All four for the candidate of `s`, accepted on `screen`.
FormMeasures MeasureForm(const SearchState& s, const Screen& screen);

}  // namespace ifs
