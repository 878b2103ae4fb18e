#include "steps/lyapunov_step.h"

#include "state/constants.h"
#include "steps/chaos_step.h"
#include "steps/step_expressions.h"

namespace ifs {

void LyapunovStep(SearchState& s, Random& rng) {
  const double xsave = s.xnew;
  const double ysave = s.ynew;
  s.x = s.xe;
  s.y = s.ye;
  ChaosStep(s, rng);  // x == xe: the map of the driver's call, no random number
  const double sepx = Difference(s.xnew, xsave);
  const double sepy = Difference(s.ynew, ysave);
  const double sep2 = SquaredSeparation(sepx, sepy);
  const double growth = Growth(sep2);
  if (growth > 0) {
    const double rescale = Rescale(growth);
    s.xe = Renormalised(s.xnew, xsave, rescale);
    s.ye = Renormalised(s.ynew, ysave, rescale);
    s.lsum = LyapunovSum(growth, s.lsum);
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
  s.lyap = LyapunovEstimate(s.lsum, s.n);
}

}  // namespace ifs
