#include "poster/exposure.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ifs {
namespace {

constexpr std::uint64_t kCounted = 1 << 16;  // counts below this are tallied one by one
constexpr std::uint32_t kStepShift = 13;     // an estimate's counts tallied 1024 steps to a binade

}  // namespace

double MedianLitCount(const RenderAccumulator& cells) {
  std::vector<std::uint64_t> tally(kCounted, 0);
  std::vector<std::uint64_t> large;  // the counts of kCounted and more, rare
  std::uint64_t lit = 0;
  for (std::uint32_t y = 0; y < cells.height(); ++y) {
    for (std::uint32_t x = 0; x < cells.width(); ++x) {
      const std::uint64_t n = cells.Totals(x, y).count;
      if (n == 0) continue;
      ++lit;
      if (n < kCounted) {
        ++tally[n];
      } else {
        large.push_back(n);
      }
    }
  }
  if (lit == 0) return 0;
  std::uint64_t rank = (lit - 1) / 2;
  for (std::uint64_t n = 1; n < kCounted; ++n) {
    if (rank < tally[n]) return double(n);
    rank -= tally[n];
  }
  std::nth_element(large.begin(), large.begin() + std::ptrdiff_t(rank), large.end());
  return double(large[rank]);
}

double MedianLitCount(const DensityEstimate& cells) {
  // Positive floats in the order of their bits, by steps of 2^-10 of a binade.
  std::vector<std::uint64_t> tally((std::uint64_t{1} << (31 - kStepShift)) + 1, 0);
  std::uint64_t lit = 0;
  for (std::uint32_t y = 0; y < cells.height(); ++y) {
    for (std::uint32_t x = 0; x < cells.width(); ++x) {
      const float n = cells.At(x, y).count;
      if (!(n > 0)) continue;
      ++lit;
      ++tally[std::bit_cast<std::uint32_t>(n) >> kStepShift];
    }
  }
  if (lit == 0) return 0;
  std::uint64_t rank = (lit - 1) / 2;
  std::size_t step = 0;
  while (rank >= tally[step]) rank -= tally[step++];
  return double(std::bit_cast<float>(std::uint32_t(step) << kStepShift));
}

double OwnExposure(double max_count, double median, double gamma) {
  if (!(median > 0)) return max_count;
  const long double full = std::expm1(std::log1p(static_cast<long double>(median)) /
                                      std::pow(static_cast<long double>(kMedianBrightness), gamma));
  return std::min(max_count, double(full));
}

}  // namespace ifs
