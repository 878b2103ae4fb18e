#include "search/trimmed_box.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ifs {
namespace {

constexpr std::size_t kBlock = 16;
constexpr std::size_t kOneByOneMost = 1024;  // extremes kept on a side, one at a time

// Bit j set: value v[j] of the kBlock values from `v` comes before `bound`
// (below it on the low side, above it on the high side). Most blocks have
// none, which one test of all of them side by side says.
template <bool kLow>
unsigned Beating(const double* v, double bound) {
#if defined(__SSE2__)
  const __m128d b = _mm_set1_pd(bound);
  __m128d beats[kBlock / 2];
  __m128d any = _mm_setzero_pd();
  for (std::size_t j = 0; j < kBlock / 2; ++j) {
    const __m128d x = _mm_loadu_pd(v + 2 * j);
    beats[j] = kLow ? _mm_cmplt_pd(x, b) : _mm_cmpgt_pd(x, b);
    any = _mm_or_pd(any, beats[j]);
  }
  if (_mm_movemask_pd(any) == 0) return 0;
  unsigned bits = 0;
  for (std::size_t j = 0; j < kBlock / 2; ++j) bits |= unsigned(_mm_movemask_pd(beats[j])) << (2 * j);
  return bits;
#else
  unsigned bits = 0;
  for (std::size_t j = 0; j < kBlock; ++j) bits |= unsigned(kLow ? v[j] < bound : v[j] > bound) << j;
  return bits;
#endif
}

template <bool kLow>
bool Before(double a, double b) {
  return kLow ? a < b : a > b;
}

}  // namespace

std::size_t CutOff(std::uint64_t points, double share) {
  const long double k = std::floor(static_cast<long double>(points) * (1 - static_cast<long double>(share)) / 4);
  return k > 0 ? std::size_t(k) : 0;
}

// Few to keep: the kept values stay in order and each value that beats
// the last of them is moved in from the back. Many: the values that beat
// the bound are gathered, and whenever they are half as many again as
// those to keep, partly sorted and cut back, the last one kept the new
// bound. Either way the values are compared a block at a time, side by
// side, with the bound, and only the few that beat it are looked at again.
ExtremeValues::ExtremeValues(bool low, std::size_t keep)
    : low_(low), keep_(keep), one_by_one_(keep <= kOneByOneMost), bound_(low ? HUGE_VAL : -HUGE_VAL) {
  if (one_by_one_) kept_.resize(keep);
}

void ExtremeValues::Add(std::span<const double> values) {
  if (low_) {
    AddTo<true>(values);
  } else {
    AddTo<false>(values);
  }
}

template <bool kLow>
void ExtremeValues::AddTo(std::span<const double> values) {
  std::size_t i = 0;
  for (; i + kBlock <= values.size(); i += kBlock) {
    for (unsigned bits = Beating<kLow>(values.data() + i, bound_); bits != 0; bits &= bits - 1) {
      Insert<kLow>(values[i + std::size_t(__builtin_ctz(bits))]);
    }
  }
  for (; i < values.size(); ++i) Insert<kLow>(values[i]);
}

template <bool kLow>
void ExtremeValues::Insert(double v) {
  if (!Before<kLow>(v, bound_)) return;
  if (!one_by_one_) {
    kept_.push_back(v);
    if (kept_.size() >= keep_ + keep_ / 2) Compact<kLow>();
    return;
  }
  std::size_t i = size_ < keep_ ? size_++ : keep_ - 1;
  for (; i > 0 && Before<kLow>(v, kept_[i - 1]); --i) kept_[i] = kept_[i - 1];
  kept_[i] = v;
  if (size_ == keep_) bound_ = kept_[keep_ - 1];
}

template <bool kLow>
void ExtremeValues::Compact() {
  std::nth_element(kept_.begin(), kept_.begin() + std::ptrdiff_t(keep_ - 1), kept_.end(), Before<kLow>);
  kept_.resize(keep_);
  bound_ = kept_[keep_ - 1];
}

std::vector<double> ExtremeValues::Take() && {
  if (one_by_one_) {
    kept_.resize(size_);
  } else {
    if (kept_.size() > keep_) {
      if (low_) {
        Compact<true>();
      } else {
        Compact<false>();
      }
    }
    if (low_) {
      std::sort(kept_.begin(), kept_.end(), Before<true>);
    } else {
      std::sort(kept_.begin(), kept_.end(), Before<false>);
    }
  }
  return std::move(kept_);
}

TrimmedBoxGatherer::TrimmedBoxGatherer(std::uint64_t most_points, double least_share)
    : low_x_(true, CutOff(most_points, least_share) + 1),
      high_x_(false, CutOff(most_points, least_share) + 1),
      low_y_(true, CutOff(most_points, least_share) + 1),
      high_y_(false, CutOff(most_points, least_share) + 1) {}

void TrimmedBoxGatherer::Add(std::span<const double> xs, std::span<const double> ys) {
  const std::size_t n = std::min(xs.size(), ys.size());
  points_ += n;
  low_x_.Add(xs.first(n));
  high_x_.Add(xs.first(n));
  low_y_.Add(ys.first(n));
  high_y_.Add(ys.first(n));
}

namespace {

TrimmedBoxGatherer Gathered(std::span<const double> xs, std::span<const double> ys, double least_share) {
  TrimmedBoxGatherer gatherer(std::min(xs.size(), ys.size()), least_share);
  gatherer.Add(xs, ys);
  return gatherer;
}

}  // namespace

TrimmedBoxes::TrimmedBoxes(std::span<const double> xs, std::span<const double> ys, double least_share)
    : TrimmedBoxes(Gathered(xs, ys, least_share)) {}

// A gatherer of more points than it was given keeps more extremes than
// these points need: the first of them are the ones they need (the cut-off
// grows with the points), and Box takes no more.
TrimmedBoxes::TrimmedBoxes(TrimmedBoxGatherer&& gathered)
    : points_(std::size_t(gathered.points_)),
      low_x_(std::move(gathered.low_x_).Take()),
      high_x_(std::move(gathered.high_x_).Take()),
      low_y_(std::move(gathered.low_y_).Take()),
      high_y_(std::move(gathered.high_y_).Take()) {}

OrbitBox TrimmedBoxes::Box(double share) const {
  if (points_ == 0) return {};
  const std::size_t k = std::min(CutOff(points_, share), low_x_.size() - 1);
  return {low_x_[k], high_x_[k], low_y_[k], high_y_[k]};
}

}  // namespace ifs
