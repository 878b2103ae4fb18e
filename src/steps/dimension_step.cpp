#include "steps/dimension_step.h"

#include "state/constants.h"
#include "steps/step_expressions.h"

namespace ifs {

void DimensionStep(SearchState& s, Random& rng) {
  if (s.n < kDimensionFrom) return;
  if (s.n == kDimensionFrom) {
    const long double w = static_cast<long double>(s.xmax) - s.xmin;
    const long double h = static_cast<long double>(s.ymax) - s.ymin;
    s.d2max = double(w * w + h * h);
    s.xp = s.x;
    s.yp = s.y;
  } else if (rng.Uniform() < kReferenceRate) {
    s.xp = s.x;
    s.yp = s.y;
  }
  const double dx = double(static_cast<long double>(s.xnew) - s.xp);
  const double dy = double(static_cast<long double>(s.ynew) - s.yp);
  const double dist2 = double(static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy);
  if (dist2 < static_cast<long double>(s.d2max) * kLargeRadius2) s.nlarge = s.nlarge + 1;
  if (dist2 < static_cast<long double>(s.d2max) * kSmallRadius2) {
    s.nsmall = s.nsmall + 1;
    s.dim = DimensionEstimate(s.nlarge, s.nsmall);
  }
}

}  // namespace ifs
