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

// The `keep` values of `values` that come first (the least on the low
// side, the greatest on the high side), in that order. The values are
// compared a block at a time, side by side, with the last one kept (once
// `keep` are); only the few that beat it are looked at again, each moved
// in from the back.
template <bool kLow>
std::vector<double> Extremes(std::span<const double> values, std::size_t keep) {
  const auto before = [](double a, double b) { return kLow ? a < b : a > b; };
  if (keep > kOneByOneMost) {
    // Too many to move in one at a time: all of them, partly sorted.
    std::vector<double> kept(values.begin(), values.end());
    keep = std::min(keep, kept.size());
    std::nth_element(kept.begin(), kept.begin() + std::ptrdiff_t(keep), kept.end(), before);
    kept.resize(keep);
    std::sort(kept.begin(), kept.end(), before);
    return kept;
  }
  std::vector<double> kept(keep);
  std::size_t size = 0;
  double bound = kLow ? HUGE_VAL : -HUGE_VAL;  // what a value must beat to be kept
  auto add = [&](double v) {
    if (!before(v, bound)) return;
    std::size_t i = size < keep ? size++ : keep - 1;
    for (; i > 0 && before(v, kept[i - 1]); --i) kept[i] = kept[i - 1];
    kept[i] = v;
    if (size == keep) bound = kept[keep - 1];
  };
  std::size_t i = 0;
  for (; i + kBlock <= values.size(); i += kBlock) {
    for (unsigned bits = Beating<kLow>(values.data() + i, bound); bits != 0; bits &= bits - 1) {
      add(values[i + std::size_t(__builtin_ctz(bits))]);
    }
  }
  for (; i < values.size(); ++i) add(values[i]);
  kept.resize(size);
  return kept;
}

}  // namespace

std::size_t CutOff(std::uint64_t points, double share) {
  const long double k = std::floor(static_cast<long double>(points) * (1 - static_cast<long double>(share)) / 4);
  return k > 0 ? std::size_t(k) : 0;
}

TrimmedBoxes::TrimmedBoxes(std::span<const double> xs, std::span<const double> ys, double least_share)
    : points_(std::min(xs.size(), ys.size())) {
  xs = xs.first(points_);
  ys = ys.first(points_);
  const std::size_t keep = CutOff(points_, least_share) + 1;
  low_x_ = Extremes<true>(xs, keep);
  high_x_ = Extremes<false>(xs, keep);
  low_y_ = Extremes<true>(ys, keep);
  high_y_ = Extremes<false>(ys, keep);
}

OrbitBox TrimmedBoxes::Box(double share) const {
  if (points_ == 0) return {};
  const std::size_t k = std::min(CutOff(points_, share), low_x_.size() - 1);
  return {low_x_[k], high_x_[k], low_y_[k], high_y_[k]};
}

}  // namespace ifs
