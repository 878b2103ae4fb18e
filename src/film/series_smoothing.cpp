#include "film/series_smoothing.h"

#include <algorithm>
#include <cmath>

namespace ifs::film {
namespace {

using Real = long double;

// Index j of a closed series of n, taken round the loop.
std::size_t Round(long j, std::size_t n) { return std::size_t(((j % long(n)) + long(n)) % long(n)); }

std::vector<double> Filled(const std::vector<std::optional<double>>& values, bool closed) {
  const std::size_t n = values.size();
  std::vector<std::size_t> known;
  for (std::size_t i = 0; i < n; ++i) {
    if (values[i]) known.push_back(i);
  }
  std::vector<double> out(n);
  for (std::size_t i : known) out[i] = *values[i];
  // Each gap between two known frames (round the end too, when closed).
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

std::vector<double> Median(const std::vector<double>& x, int reach, bool closed) {
  const std::size_t n = x.size();
  std::vector<double> out(n), window;
  for (std::size_t i = 0; i < n; ++i) {
    long r = reach;
    if (!closed) r = std::min<long>({r, long(i), long(n - 1 - i)});
    r = std::min<long>(r, long(n - 1) / 2);
    window.clear();
    for (long j = -r; j <= r; ++j) window.push_back(x[Round(long(i) + j, n)]);
    std::nth_element(window.begin(), window.begin() + r, window.end());
    out[i] = window[std::size_t(r)];
  }
  return out;
}

std::vector<double> Gaussian(const std::vector<double>& x, double sigma, bool closed) {
  const std::size_t n = x.size();
  long reach = long(std::ceil(3 * sigma));
  reach = std::min<long>(reach, closed ? (long(n) - 1) / 2 : long(n) - 1);
  if (reach <= 0) return x;
  std::vector<Real> weight(std::size_t(reach) + 1);
  Real total = 0;
  for (long k = 0; k <= reach; ++k) {
    weight[std::size_t(k)] = std::exp(-static_cast<Real>(k) * k / (2 * static_cast<Real>(sigma) * sigma));
    total += (k == 0 ? 1 : 2) * weight[std::size_t(k)];
  }
  // Beyond an open end the series goes on mirrored through the end point,
  // which keeps the end value and the slope toward it.
  auto value = [&](long j) -> Real {
    if (closed) return x[Round(j, n)];
    if (j < 0) return 2 * static_cast<Real>(x[0]) - x[std::size_t(-j)];
    if (j > long(n) - 1) return 2 * static_cast<Real>(x[n - 1]) - x[std::size_t(2 * (long(n) - 1) - j)];
    return x[std::size_t(j)];
  };
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    Real sum = 0;
    for (long k = -reach; k <= reach; ++k) sum += weight[std::size_t(std::labs(k))] * value(long(i) + k);
    out[i] = double(sum / total);
  }
  if (!closed) {
    out[0] = x[0];  // as the mirror gives it, without the rounding
    out[n - 1] = x[n - 1];
  }
  return out;
}

}  // namespace

std::optional<std::vector<double>> SmoothSeries(const std::vector<std::optional<double>>& values,
                                                const Smoothing& how) {
  if (std::none_of(values.begin(), values.end(), [](const auto& v) { return v.has_value(); })) return std::nullopt;
  std::vector<double> x = Filled(values, how.closed);
  if (how.median > 0) x = Median(x, how.median, how.closed);
  if (how.sigma > 0) x = Gaussian(x, how.sigma, how.closed);
  return x;
}

}  // namespace ifs::film
