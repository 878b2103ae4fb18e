#include "film/map_pose.h"

#include <cmath>

namespace ifs::film {

using Real = long double;

bool MapPose::AngleFree(const std::array<double, 6>& c) {
  return static_cast<Real>(c[0]) + c[3] == 0 && static_cast<Real>(c[2]) - c[1] == 0;
}

MapPose MapPose::Of(const std::array<double, 6>& c, double preferred) {
  MapPose p;
  const Real a = c[0], b = c[1], d = c[2], e = c[3];
  p.angle = AngleFree(c) ? preferred : double(std::atan2(d - b, a + e));
  const Real cs = std::cos(static_cast<Real>(p.angle)), sn = std::sin(static_cast<Real>(p.angle));
  // S = R(-angle) L, symmetric by the choice of the angle; its off-diagonal
  // entry is the mean of the two ways of working it out.
  p.s11 = double(cs * a + sn * d);
  p.s12 = double((cs * b + sn * e + (cs * d - sn * a)) / 2);
  p.s22 = double(cs * e - sn * b);
  p.tx = c[4];
  p.ty = c[5];
  return p;
}

std::array<double, 6> MapPose::Map() const {
  const Real cs = std::cos(static_cast<Real>(angle)), sn = std::sin(static_cast<Real>(angle));
  return {double(cs * s11 - sn * s12),
          double(cs * s12 - sn * s22),
          double(sn * s11 + cs * s12),
          double(sn * s12 + cs * s22),
          tx,
          ty};
}

}  // namespace ifs::film
