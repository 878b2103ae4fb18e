#pragma once
// The expressions of the chaos-game, Lyapunov and dimension steps, each
// worked out as the engine works it out: x87 extended intermediates,
// rounded to double once, when the result is stored. The steps are written
// with them, and a vector kernel that cannot show one of its values equal
// to the engine's works that value out again with the very same function.

#include <cmath>

#include "state/constants.h"

namespace ifs {

// One row of an affine map: (x a + y b) + c.
inline double MapRow(double x, double y, double a, double b, double c) {
  const long double lx = x;
  const long double ly = y;
  return double((lx * a + ly * b) + c);
}

// a - b: the separation of the shadow point's image from the current one's.
inline double Difference(double a, double b) { return double(static_cast<long double>(a) - b); }

// sepx^2 + sepy^2.
inline double SquaredSeparation(double sepx, double sepy) {
  return double(static_cast<long double>(sepx) * sepx + static_cast<long double>(sepy) * sepy);
}

// sep2 x 1e10: the squared stretch of a separation of 1e-5.
inline double Growth(double sep2) { return double(static_cast<long double>(sep2) * kGrowthScale); }

// 1 / sqrt(growth): the factor that brings the separation back to 1e-5.
inline double Rescale(double growth) { return double(1.0L / std::sqrt(static_cast<long double>(growth))); }

// (image - point) x rescale + point: a shadow coordinate put back 1e-5 from
// the current point, the difference formed again in extended precision.
inline double Renormalised(double image, double point, double rescale) {
  return double((static_cast<long double>(image) - point) * rescale + point);
}

// ln(growth) + lsum: the Lyapunov sum after one more iteration. The
// logarithm is the C library's logl (on x86-64 the x87 fyl2x instruction).
inline double LyapunovSum(double growth, double lsum) {
  return double(std::log(static_cast<long double>(growth)) + lsum);
}

// (lsum x 0.721347) / n: the Lyapunov estimate in bits per iteration.
inline double LyapunovEstimate(double lsum, double n) {
  return double((static_cast<long double>(lsum) * kBitsPerNat2) / n);
}

// ln(nlarge / nsmall) x 0.434294: the correlation dimension estimate.
inline double DimensionEstimate(double nlarge, double nsmall) {
  return double(std::log(static_cast<long double>(nlarge) / nsmall) * kLog10e);
}

}  // namespace ifs
