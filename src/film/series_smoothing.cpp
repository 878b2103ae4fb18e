#include "film/series_smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ifs::film {
namespace {

using Real = long double;
using Series = std::vector<std::optional<double>>;

// Index j of a closed series of n, taken round the loop.
std::size_t Round(long j, std::size_t n) { return std::size_t(((j % long(n)) + long(n)) % long(n)); }

// Frames without a value take the straight line between the nearest
// frames on either side that have one (round the end too, when closed;
// beyond the first or last of an open series, that one's value).
std::vector<double> Bridged(const Series& values, bool closed) {
  const std::size_t n = values.size();
  std::vector<std::size_t> known;
  for (std::size_t i = 0; i < n; ++i) {
    if (values[i]) known.push_back(i);
  }
  std::vector<double> out(n);
  for (std::size_t i : known) out[i] = *values[i];
  const std::size_t pairs = closed ? known.size() : known.size() - 1;
  for (std::size_t k = 0; k < pairs; ++k) {
    const std::size_t a = known[k], b = known[(k + 1) % known.size()];
    const std::size_t gap = (b + n - a) % n == 0 ? n : (b + n - a) % n;
    for (std::size_t step = 1; step < gap; ++step) {
      const Real t = static_cast<Real>(step) / gap;
      out[(a + step) % n] = double((1 - t) * *values[a] + t * *values[b]);
    }
  }
  if (!closed) {
    for (std::size_t i = 0; i < known.front(); ++i) out[i] = *values[known.front()];
    for (std::size_t i = known.back() + 1; i < n; ++i) out[i] = *values[known.back()];
  }
  return out;
}

// The median of the values within `reach` frames (fewer toward an open
// end, none at the end itself); a frame without a value keeps none.
Series Median(const Series& x, int reach, bool closed) {
  const std::size_t n = x.size();
  Series out(n);
  std::vector<double> window;
  for (std::size_t i = 0; i < n; ++i) {
    if (!x[i]) continue;
    long r = reach;
    if (!closed) r = std::min<long>({r, long(i), long(n - 1 - i)});
    r = std::min<long>(r, long(n - 1) / 2);
    window.clear();
    for (long j = -r; j <= r; ++j) {
      if (const std::optional<double>& v = x[Round(long(i) + j, n)]) window.push_back(*v);
    }
    const std::size_t middle = window.size() / 2;
    std::nth_element(window.begin(), window.begin() + long(middle), window.end());
    out[i] = window[middle];
  }
  return out;
}

Series Gaussian(const Series& x, const std::vector<double>& weights, double sigma, bool closed) {
  const std::size_t n = x.size();
  long reach = long(std::ceil(3 * sigma));
  reach = std::min<long>(reach, closed ? (long(n) - 1) / 2 : long(n) - 1);
  if (reach <= 0) return x;
  std::vector<Real> kernel(std::size_t(reach) + 1);
  for (long k = 0; k <= reach; ++k) {
    kernel[std::size_t(k)] = std::exp(-static_cast<Real>(k) * k / (2 * static_cast<Real>(sigma) * sigma));
  }
  auto weight = [&](std::size_t i) -> Real { return x[i] ? (weights.empty() ? 1 : weights[i]) : 0; };
  // Frame j's value and weight. Beyond an open end the series goes on
  // mirrored through the end point, where the end has a value.
  struct Term {
    Real value, weight;
  };
  auto term = [&](long j) -> Term {
    if (closed) {
      const std::size_t i = Round(j, n);
      return {x[i] ? static_cast<Real>(*x[i]) : 0, weight(i)};
    }
    if (j >= 0 && j < long(n))
      return {x[std::size_t(j)] ? static_cast<Real>(*x[std::size_t(j)]) : 0, weight(std::size_t(j))};
    const std::size_t end = j < 0 ? 0 : n - 1;
    const std::size_t mirror = j < 0 ? std::size_t(-j) : std::size_t(2 * (long(n) - 1) - j);
    if (!x[end] || !x[mirror]) return {0, 0};
    return {2 * static_cast<Real>(*x[end]) - *x[mirror], weight(mirror)};
  };
  Series out(n);
  for (std::size_t i = 0; i < n; ++i) {
    Real sum = 0, total = 0;
    for (long k = -reach; k <= reach; ++k) {
      const Term t = term(long(i) + k);
      const Real w = kernel[std::size_t(std::labs(k))] * t.weight;
      sum += w * t.value;
      total += w;
    }
    if (total > 0) out[i] = double(sum / total);
  }
  return out;
}

}  // namespace

std::optional<std::vector<double>> SmoothSeries(const Series& values, const Smoothing& how,
                                                const std::vector<double>& weights) {
  if (std::none_of(values.begin(), values.end(), [](const auto& v) { return v.has_value(); })) return std::nullopt;
  Series x = values;
  if (how.median > 0) x = Median(x, how.median, how.closed);
  if (how.sigma > 0) x = Gaussian(x, weights, how.sigma, how.closed);
  std::vector<double> out = Bridged(x, how.closed);
  if (!how.closed) {
    // The ends as they were, without the rounding of the sums.
    if (values.front()) out.front() = *values.front();
    if (values.back()) out.back() = *values.back();
  }
  return out;
}

}  // namespace ifs::film
