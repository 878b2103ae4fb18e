#pragma once
// An affine map of the plane, x' = c1 x + c2 y + c5, y' = c3 x + c4 y + c6,
// taken apart so that it can be moved smoothly toward another: its linear
// part L = [c1 c2; c3 c4] as a rotation by an angle times a symmetric
// stretch, L = R(angle) S, and its translation. The angle is the one that
// makes R(-angle) L symmetric with a trace of at least 0,
// atan2(c3 - c2, c1 + c4): for a map that keeps orientation (det L > 0) S
// is positive definite and this is its polar decomposition; for a map that
// reverses it S has one negative stretch. A map whose c1 + c4 and c3 - c2
// are both 0 is symmetric with no preferred angle: every angle fits, and
// the one asked for is taken.
//
// Between two poses the angle turns and the stretch grows or shrinks, so a
// rotation stays a rotation and a scaling a scaling; along the straight
// line between the coefficients, two maps turned opposite ways meet in a
// flat map.

#include <array>

namespace ifs::film {

struct MapPose {
  double angle = 0;                  // radians
  double s11 = 1, s12 = 0, s22 = 1;  // S = [s11 s12; s12 s22]
  double tx = 0, ty = 0;             // c5, c6

  // The pose of the map c[0..5] = c1..c6; `preferred` is the angle taken
  // when the map has none of its own.
  static MapPose Of(const std::array<double, 6>& c, double preferred = 0);
  // The map's coefficients c1..c6 again.
  std::array<double, 6> Map() const;
  // Whether the map has no angle of its own.
  static bool AngleFree(const std::array<double, 6>& c);
};

}  // namespace ifs::film
