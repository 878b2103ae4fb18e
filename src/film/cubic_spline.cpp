#include "film/cubic_spline.h"

#include <algorithm>
#include <cmath>

namespace ifs::film {
namespace {

using Real = long double;

// Solves the tridiagonal system sub[i] x[i-1] + diag[i] x[i] + super[i]
// x[i+1] = rhs[i] (Thomas' algorithm; the matrices here are diagonally
// dominant, so no pivoting is needed).
std::vector<Real> SolveTridiagonal(std::vector<Real> sub, std::vector<Real> diag, std::vector<Real> super,
                                   std::vector<Real> rhs) {
  const std::size_t n = diag.size();
  for (std::size_t i = 1; i < n; ++i) {
    const Real m = sub[i] / diag[i - 1];
    diag[i] -= m * super[i - 1];
    rhs[i] -= m * rhs[i - 1];
  }
  std::vector<Real> x(n);
  x[n - 1] = rhs[n - 1] / diag[n - 1];
  for (std::size_t i = n - 1; i-- > 0;) x[i] = (rhs[i] - super[i] * x[i + 1]) / diag[i];
  return x;
}

// Curvatures of the spline with unit knot spacing: M[i-1] + 4 M[i] + M[i+1]
// = 6 (y[i-1] - 2 y[i] + y[i+1]) at every inner knot (every knot when closed,
// the indices taken round the loop); an open spline has M = 0 at its ends.
std::vector<double> Curvatures(const std::vector<double>& y, bool closed) {
  const std::size_t n = y.size();
  std::vector<double> m(n, 0.0);
  auto second = [&](std::size_t i) {
    const std::size_t before = (i + n - 1) % n, after = (i + 1) % n;
    return 6 * (static_cast<Real>(y[before]) - 2 * static_cast<Real>(y[i]) + y[after]);
  };
  if (!closed) {
    if (n < 3) return m;  // a point, or the straight line
    const std::size_t inner = n - 2;
    std::vector<Real> rhs(inner);
    for (std::size_t i = 0; i < inner; ++i) rhs[i] = second(i + 1);
    const std::vector<Real> x =
        SolveTridiagonal(std::vector<Real>(inner, 1), std::vector<Real>(inner, 4), std::vector<Real>(inner, 1), rhs);
    for (std::size_t i = 0; i < inner; ++i) m[i + 1] = double(x[i]);
    return m;
  }
  if (n == 1) return m;
  if (n == 2) {
    // Each knot is the other's neighbour on both sides: 4 M0 + 2 M1 = r0,
    // 2 M0 + 4 M1 = r1.
    const Real r0 = second(0), r1 = second(1);
    m[0] = double((4 * r0 - 2 * r1) / 12);
    m[1] = double((4 * r1 - 2 * r0) / 12);
    return m;
  }
  // The cyclic system as a tridiagonal one plus a correction of rank one
  // for its two corners (Sherman and Morrison).
  std::vector<Real> rhs(n);
  for (std::size_t i = 0; i < n; ++i) rhs[i] = second(i);
  const Real gamma = -4;
  std::vector<Real> diag(n, 4);
  diag[0] -= gamma;
  diag[n - 1] -= 1 / gamma;
  const std::vector<Real> ones(n, 1);
  const std::vector<Real> x = SolveTridiagonal(ones, diag, ones, rhs);
  std::vector<Real> u(n, 0);
  u[0] = gamma;
  u[n - 1] = 1;
  const std::vector<Real> z = SolveTridiagonal(ones, diag, ones, u);
  const Real factor = (x[0] + x[n - 1] / gamma) / (1 + z[0] + z[n - 1] / gamma);
  for (std::size_t i = 0; i < n; ++i) m[i] = double(x[i] - factor * z[i]);
  return m;
}

}  // namespace

CubicSpline::CubicSpline(std::vector<double> values, bool closed)
    : values_(std::move(values)), curvature_(Curvatures(values_, closed)), closed_(closed) {}

double CubicSpline::At(double u) const {
  const int n = segments();
  if (n <= 0) return values_.front();
  const double v = std::clamp(u, 0.0, double(n));
  const int i = std::min(int(std::floor(v)), n - 1);
  const std::size_t a = std::size_t(i), b = std::size_t((i + 1) % int(values_.size()));
  const Real t = static_cast<Real>(v) - i, s = 1 - t;
  if (t == 0) return values_[a];
  if (s == 0) return values_[b];
  return double(s * values_[a] + t * values_[b] +
                ((s * s * s - s) * curvature_[a] + (t * t * t - t) * curvature_[b]) / 6);
}

}  // namespace ifs::film
