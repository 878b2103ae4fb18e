#pragma once
// Cubic splines through values at equally spaced knots u = 0, 1, ..., n - 1:
// one cubic per segment, the curve, its slope and its curvature continuous
// at every knot (C2), so a motion along it has no jerk where it passes a
// knot. An open spline is natural (no curvature at its two ends: through
// two values it is the straight line); a closed one is periodic, the
// segment from the last knot back to the first making a loop with no seam.

#include <vector>

namespace ifs::film {

class CubicSpline {
 public:
  // Through `values` (at least one). Closed: n segments, the last from
  // values[n - 1] back to values[0]; open: n - 1 segments.
  CubicSpline(std::vector<double> values, bool closed);

  // The value at u, from 0 to the number of segments (clamped to that
  // range): exactly values[k] at each whole u = k.
  double At(double u) const;
  int segments() const { return closed_ ? int(values_.size()) : int(values_.size()) - 1; }

 private:
  std::vector<double> values_;
  std::vector<double> curvature_;  // second derivative at each knot
  bool closed_;
};

}  // namespace ifs::film
