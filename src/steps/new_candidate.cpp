#include "steps/new_candidate.h"

#include <cmath>

#include "state/code.h"
#include "state/constants.h"

namespace ifs {
namespace {

void StartOrbit(SearchState& s) {
  s.x = kOrbitStart;
  s.y = kOrbitStart;
  s.xe = double(static_cast<long double>(s.x) + kShadowOffset);
  s.ye = s.y;
}

double AbsDeterminant(const SearchState& s, int m) {
  const long double det = static_cast<long double>(s.coef[std::size_t(m + 1)]) * s.coef[std::size_t(m + 4)] -
                          static_cast<long double>(s.coef[std::size_t(m + 2)]) * s.coef[std::size_t(m + 3)];
  return double(std::fabs(det));
}

// Everything after the coefficients are fixed: p1, resets, state, code.
void FinishCandidate(SearchState& s) {
  const long double total = static_cast<long double>(s.det1) + s.det2;
  // Only a given code can have two singular maps (the draw refuses them);
  // such a system picks its maps evenly rather than dividing by zero.
  s.p1 = total == 0 ? 0.5 : double(s.det1 / total);
  s.state = STATE_ITERATE;
  s.lsum = 0;
  s.n = 1;
  s.nsmall = 0;
  s.nlarge = 0;
  s.xmin = kBoxReset;
  s.xmax = -kBoxReset;
  s.ymin = kBoxReset;
  s.ymax = -kBoxReset;
  s.code = CodeOf(s.coef);
}

}  // namespace

void NewCandidate(SearchState& s, Random& rng) {
  StartOrbit(s);
  for (;;) {
    for (int i = 1; i <= 12; ++i) {
      const long double r = rng.Uniform();
      const int m = int(std::floor(25 * r)) - 12;
      s.coef[std::size_t(i)] = m * kTenth;
    }
    s.det1 = AbsDeterminant(s, 0);
    s.det2 = AbsDeterminant(s, 6);
    const bool both_singular = static_cast<long double>(s.det1) + s.det2 == 0;
    if (!both_singular && !(s.det1 > 1) && !(s.det2 > 1)) break;
  }
  FinishCandidate(s);
}

void StartCandidate(SearchState& s, const std::array<double, 13>& coef) {
  StartOrbit(s);
  s.coef = coef;
  s.det1 = AbsDeterminant(s, 0);
  s.det2 = AbsDeterminant(s, 6);
  FinishCandidate(s);
}

}  // namespace ifs
