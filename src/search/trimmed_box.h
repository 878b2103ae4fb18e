#pragma once
// Boxes that hold a share of an orbit's points. The box of a share P of n
// points cuts off the same number k = floor(n (1 - P) / 4) of them on each
// of its four sides: it runs from the (k+1)-th smallest x to the (k+1)-th
// largest, and so in y, so that it holds at least P of them (the four
// tails may share points). The box of all the points (P = 1) is the one
// from the least to the greatest coordinates.

#include <cstdint>
#include <span>
#include <vector>

namespace ifs {

struct OrbitBox {
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// Points cut off on each side of the box of `share` of `points`.
std::size_t CutOff(std::uint64_t points, double share);

class TrimmedBoxes {
 public:
  // The boxes of the points (xs[i], ys[i]) (the same number of each, all
  // finite), for any share of `least_share` (in (0, 1]) or more.
  TrimmedBoxes(std::span<const double> xs, std::span<const double> ys, double least_share);

  // The box of `share` (least_share or more) of the points; all zero when
  // there are none.
  OrbitBox Box(double share) const;

 private:
  std::size_t points_;
  // The most extreme coordinates on each side, the most extreme first.
  std::vector<double> low_x_, high_x_, low_y_, high_y_;
};

}  // namespace ifs
