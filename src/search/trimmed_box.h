#pragma once
// Boxes that hold a share of an orbit's points. The box of a share P of n
// points cuts off the same number k = floor(n (1 - P) / 4) of them on each
// of its four sides: it runs from the (k+1)-th smallest x to the (k+1)-th
// largest, and so in y, so that it holds at least P of them (the four
// tails may share points). The box of all the points (P = 1) is the one
// from the least to the greatest coordinates.
//
// Only the most extreme coordinates on each side decide the boxes, so the
// points can also be handed over a few at a time as an orbit makes them
// (TrimmedBoxGatherer), without being kept.

#include <cstdint>
#include <span>
#include <vector>

namespace ifs {

// The share of an orbit's points whose box frames a poster by default
// (poster/render_frame.h), and the picture the worth of a find is judged
// on (search/picture_worth.h): the bulk, so that the rays of an attractor
// that reaches far out from a small core run off the edges.
constexpr double kDefaultFrameShare = 0.995;

struct OrbitBox {
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// Points cut off on each side of the box of `share` of `points`.
std::size_t CutOff(std::uint64_t points, double share);

// The `keep` values that come first on one side (the least, or the
// greatest) of values handed over a few at a time.
class ExtremeValues {
 public:
  ExtremeValues(bool low, std::size_t keep);
  void Add(std::span<const double> values);
  // The values kept, the most extreme first.
  std::vector<double> Take() &&;

 private:
  template <bool kLow>
  void AddTo(std::span<const double> values);
  template <bool kLow>
  void Insert(double v);
  template <bool kLow>
  void Compact();

  bool low_;
  std::size_t keep_;
  // Few to keep: the kept values in order, moved in one at a time. Many:
  // every value that beat the bound, cut back to `keep_` now and then.
  bool one_by_one_;
  std::vector<double> kept_;
  std::size_t size_ = 0;  // one by one: the values kept so far
  double bound_;          // what a value must beat to be kept
};

class TrimmedBoxGatherer;

class TrimmedBoxes {
 public:
  // The boxes of the points (xs[i], ys[i]) (the same number of each, all
  // finite), for any share of `least_share` (in (0, 1]) or more.
  TrimmedBoxes(std::span<const double> xs, std::span<const double> ys, double least_share);
  // The boxes of the points handed to `gathered`.
  explicit TrimmedBoxes(TrimmedBoxGatherer&& gathered);

  // The box of `share` (least_share or more) of the points; all zero when
  // there are none.
  OrbitBox Box(double share) const;

 private:
  std::size_t points_;
  // The most extreme coordinates on each side, the most extreme first.
  std::vector<double> low_x_, high_x_, low_y_, high_y_;
};

// The boxes of up to `most_points` points (all finite) handed over a few
// at a time, for any share of `least_share` or more: only the coordinates
// that may decide a box are kept (for the bulk of an orbit, a few hundred
// on each side).
class TrimmedBoxGatherer {
 public:
  TrimmedBoxGatherer(std::uint64_t most_points, double least_share);
  void Add(std::span<const double> xs, std::span<const double> ys);

 private:
  friend class TrimmedBoxes;
  std::uint64_t points_ = 0;
  ExtremeValues low_x_, high_x_, low_y_, high_y_;
};

}  // namespace ifs
