#include "search/lyapunov_step.h"

#include <cmath>

#include "search/chaos_step.h"
#include "search/constants.h"

namespace ifs {

void LyapunovStep(SearchContext& ctx) {
  SearchState& s = ctx.s;
  const double xsave = s.xnew;
  const double ysave = s.ynew;
  s.x = s.xe;
  s.y = s.ye;
  ChaosStep(ctx);  // x == xe: the map of the driver's call, no random number
  const double sepx = double(static_cast<long double>(s.xnew) - xsave);
  const double sepy = double(static_cast<long double>(s.ynew) - ysave);
  const double sep2 = double(static_cast<long double>(sepx) * sepx + static_cast<long double>(sepy) * sepy);
  const double growth = double(static_cast<long double>(sep2) * kGrowthScale);
  if (growth > 0) {
    const double rescale = double(1.0L / std::sqrt(static_cast<long double>(growth)));
    s.xe = double((static_cast<long double>(s.xnew) - xsave) * rescale + xsave);
    s.ye = double((static_cast<long double>(s.ynew) - ysave) * rescale + ysave);
    s.lsum = double(std::log(static_cast<long double>(growth)) + s.lsum);
  } else {
    // The map has sent the shadow point onto the current point's image (a
    // singular map whose kernel holds the separation). There is no direction
    // left to follow: the shadow point starts afresh 1e-5 to the right, as
    // at the start of a candidate, and the iteration adds nothing to lsum.
    s.xe = double(static_cast<long double>(xsave) + kShadowOffset);
    s.ye = ysave;
  }
  s.xnew = xsave;
  s.ynew = ysave;
  s.lyap = double((static_cast<long double>(s.lsum) * kBitsPerNat2) / s.n);
}

}  // namespace ifs
