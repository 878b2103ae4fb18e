#include "steps/chaos_step.h"

#include "steps/step_expressions.h"

namespace ifs {

void ChaosStep(SearchState& s, Random& rng) {
  if (s.x != s.xe) {
    const double r = rng.Uniform();
    if (r > s.p1) {
      s.mapofs = 6;
      s.run2 = static_cast<std::int16_t>(s.run2 + 1);  // 16-bit: wraps past 32767
      s.run1 = 170;
      s.colour = s.run2;
    } else {
      s.mapofs = 0;
      s.run1 = static_cast<std::int16_t>(s.run1 + 1);
      s.run2 = 85;
      s.colour = s.run1;
    }
  }
  // colour = 1 + ((254 + colour) mod 254), the remainder taken in 0..253.
  int rem = (254 + int(s.colour)) % 254;
  if (rem < 0) rem += 254;
  s.colour = static_cast<std::int16_t>(1 + rem);

  const double* c = &s.coef[std::size_t(s.mapofs)];
  s.xnew = MapRow(s.x, s.y, c[1], c[2], c[5]);
  s.ynew = MapRow(s.x, s.y, c[3], c[4], c[6]);
}

}  // namespace ifs
