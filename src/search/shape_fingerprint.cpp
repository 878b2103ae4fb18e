#include "search/shape_fingerprint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "search/form_measures.h"
#include "state/code.h"
#include "state/random.h"
#include "state/search_state.h"
#include "steps/new_candidate.h"

namespace ifs {
namespace {

constexpr std::uint64_t kShapeStream = 0x5eed'5ba9e;  // the one stream every code's shape is drawn from
constexpr double kNearShare = 0.95;  // the centre is taken again over the points this near
constexpr int kCentreRounds = 1;
// The rings' outer edges over the scale, squared (0.5, 0.8, 1, 1.25, 1.6, 2.2).
constexpr std::array<double, kShapeRings> kRingEdges = {0.25, 0.64, 1.0, 1.5625, 2.56, 4.84};

// Trace, determinant and size (sum of squares) of the linear part of map
// m (0 or 6): what orders the two maps.
std::array<double, 3> MapOrder(const std::array<double, 13>& coef, std::size_t m) {
  const long double a = coef[m + 1], b = coef[m + 2], c = coef[m + 3], d = coef[m + 4];
  return {double(a + d), double(a * d - b * c), double(a * a + b * b + c * c + d * d)};
}

// The squared distances of the points from (cx, cy).
void SquaredDistances(std::span<const double> xs, std::span<const double> ys, double cx, double cy,
                      std::vector<double>& r2) {
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const long double dx = static_cast<long double>(xs[i]) - cx, dy = static_cast<long double>(ys[i]) - cy;
    r2[i] = double(dx * dx + dy * dy);
  }
}

// The k-th smallest of the values, reordering a copy in `scratch`.
double KthSmallest(const std::vector<double>& values, std::size_t k, std::vector<double>& scratch) {
  scratch = values;
  std::nth_element(scratch.begin(), scratch.begin() + std::ptrdiff_t(k), scratch.end());
  return scratch[k];
}

}  // namespace

ShapeFingerprint FingerprintOfPoints(std::span<const double> xs, std::span<const double> ys) {
  ShapeFingerprint f{};
  const std::size_t n = xs.size();
  if (n < 16) return f;
  long double sx = 0, sy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sx += xs[i];
    sy += ys[i];
  }
  double cx = double(sx / n), cy = double(sy / n);
  std::vector<double> r2(n), scratch(n);
  for (int round = 0; round < kCentreRounds; ++round) {
    SquaredDistances(xs, ys, cx, cy, r2);
    const double near = KthSmallest(r2, std::size_t(double(n) * kNearShare), scratch);
    sx = sy = 0;
    std::size_t m = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (r2[i] > near) continue;
      sx += xs[i];
      sy += ys[i];
      ++m;
    }
    cx = double(sx / m);
    cy = double(sy / m);
  }
  SquaredDistances(xs, ys, cx, cy, r2);
  const double scale2 = KthSmallest(r2, n / 2, scratch);
  if (!(scale2 > 0)) return f;
  std::array<double, kShapeRings> edges;  // the rings' outer edges, squared distances
  for (std::size_t ring = 0; ring < kShapeRings; ++ring)
    edges[ring] = double(static_cast<long double>(kRingEdges[ring]) * scale2);
  std::array<std::size_t, kShapeRings> count{};
  // For each ring and k, the sum of (cos k angle, sin k angle) over its points.
  std::array<std::array<long double, 2 * kShapeHarmonics>, kShapeRings> turns{};
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t ring = 0;
    while (ring < kShapeRings && r2[i] >= edges[ring]) ++ring;
    if (ring == kShapeRings) continue;
    ++count[ring];
    if (r2[i] == 0) continue;  // at the centre itself: no angle
    const long double to_unit = 1 / std::sqrt(static_cast<long double>(r2[i]));
    const long double x1 = (xs[i] - static_cast<long double>(cx)) * to_unit,
                      y1 = (ys[i] - static_cast<long double>(cy)) * to_unit;
    const long double x2 = x1 * x1 - y1 * y1, y2 = 2 * x1 * y1;
    const long double x3 = x2 * x1 - y2 * y1, y3 = x2 * y1 + y2 * x1;
    const long double x4 = x2 * x2 - y2 * y2, y4 = 2 * x2 * y2;
    auto& t = turns[ring];
    t[0] += x1, t[1] += y1, t[2] += x2, t[3] += y2, t[4] += x3, t[5] += y3, t[6] += x4, t[7] += y4;
  }
  for (std::size_t ring = 0; ring < kShapeRings; ++ring) {
    f[ring] = double(static_cast<long double>(count[ring]) / n);
    for (std::size_t k = 0; k < kShapeHarmonics; ++k) {
      const long double c = turns[ring][2 * k], s = turns[ring][2 * k + 1];
      f[kShapeRings + k] = double(f[kShapeRings + k] + std::sqrt(c * c + s * s) / n);
    }
  }
  return f;
}

ShapeFingerprint ShapeFingerprintOf(std::string_view code) {
  SearchState s;
  StartCandidate(s, *CoefficientsOf(code));
  std::array<double, 13> coef = s.coef;
  if (MapOrder(coef, 6) < MapOrder(coef, 0)) {
    for (std::size_t k = 1; k <= 6; ++k) std::swap(coef[k], coef[k + 6]);
  }
  // Map 1's probability, from the maps in this order as the search works it out.
  auto abs_det = [&](std::size_t m) {
    return double(std::fabs(static_cast<long double>(coef[m + 1]) * coef[m + 4] -
                            static_cast<long double>(coef[m + 2]) * coef[m + 3]));
  };
  const double det1 = abs_det(0), det2 = abs_det(6);
  const long double total = static_cast<long double>(det1) + det2;
  const double p1 = total == 0 ? 0.5 : double(det1 / total);
  Random rng(kShapeStream);
  const MeasuringOrbit orbit = ChaosGameOrbit(coef, p1, rng);
  return FingerprintOfPoints(orbit.xs, orbit.ys);
}

std::string FamilyOf(const ShapeFingerprint& fingerprint) {
  std::string key;
  for (const double v : fingerprint) {
    const double step = std::nearbyint(v / kFamilyStep);
    key += char('a' + int(std::clamp(step, 0.0, 25.0)));
  }
  return key;
}

std::string FamilyOfCode(std::string_view code) { return FamilyOf(ShapeFingerprintOf(code)); }

}  // namespace ifs
