#pragma once
// Error bounds of the exact kernels: when a double worked out in vector
// registers is the very double the engine's x87 expression stores.
//
// The engine evaluates every expression in x87 extended precision (64-bit
// significands, each operation rounded to nearest even) and rounds the
// result to double when it is stored. That is slow (each store is a round
// trip through memory) and cannot be done by vector instructions. The kernel
// gets the same doubles another way. For each stored value it forms, with
// error-free transformations (products split by FMA, sums by TwoSum), an
// approximation A = hi + lo of the exact real value E of the expression,
// good to about 2^-100 relative, and a bound delta on |T - A|, T being the
// 64-bit value the x87 unit holds before the store: every x87 rounding is
// off by at most 2^-64 of the binade of its result, so delta is 2^-64 times
// a sum of magnitudes (with a margin for the rounding of the bound itself).
// When all reals within delta of A round to the same double hi -- hi is a
// normal number and delta + |lo| is below the distance from hi to the
// nearer midpoint between doubles -- the x87 result T, wherever it is in
// that interval, is stored as hi too: the kernel's value is the engine's.
//
// When that cannot be shown (A within delta of a midpoint between doubles,
// a zero or a tiny value), that one value is worked out again, for that
// lane alone, by the engine's own expression in x87 precision; it happens
// for well under one value in a hundred (a map row), or the lane's whole
// Lyapunov step is, in about one step in thirty. A lane whose
// separation vanishes (the Lyapunov step's other branch) or whose values
// leave the range below has its whole iteration done again by the engine's
// ChaosStep and LyapunovStep, from its state before it. So every point,
// colour and shadow point is the engine's, at the vector speed.
//
// Inputs stay in a range where the transformations are exact: coordinates
// are zero or at least 2^-900 in magnitude (checked on every stored value),
// below 1e6 (the escape test restarts a chain beyond), coefficients zero or
// at least 0.1.

#include <bit>
#include <cstdint>

#include "steps/exact/simd.h"

namespace ifs::exact {

constexpr double kTiny = 0x1p-900;         // smallest magnitude kept on the vector path
constexpr double kHalfUlpScale = 0x1p-53;  // 2^e x 2^-53 = half an ulp of a double in [2^e, 2^e+1)

// s + t = a + b exactly, s = a + b rounded.
IFS_VECTOR_INLINE void TwoSum(Vec a, Vec b, Vec& s, Vec& t) {
  s = a + b;
  const Vec bb = s - a;
  t = (a - (s - bb)) + (b - bb);
}
// |a| / 2 <= |b| <= 2 |a| (exact scalings in the vector path's range).
IFS_VECTOR_INLINE Vec WithinTwice(Vec a, Vec b) {
  const Vec aa = Abs(a), ab = Abs(b);
  return And(Le(aa * Splat(0.5), ab), Le(ab, aa * Splat(2.0)));
}
// The same as TwoSum when |a| >= |b| (or a = 0).
IFS_VECTOR_INLINE void FastTwoSum(Vec a, Vec b, Vec& s, Vec& t) {
  s = a + b;
  t = b - (s - a);
}

// 2^e for |a| in [2^e, 2^e+1): the exponent bits alone. An x87 rounding
// to 64 bits is off by at most 2^-64 x Binade of its result, and the
// binade of RN64(v) is never above that of RN53(v) (rounding is monotonic
// and powers of two are doubles), so the binade of the double product
// bounds the error of the 64-bit one.
IFS_VECTOR_INLINE Vec Binade(Vec a) { return And(a, Splat(std::bit_cast<double>(0x7ff0000000000000ULL))); }

// 2^-64 with room for the rounding of the bounds themselves and for the
// error of A (below 2^-99 of the same magnitudes).
constexpr double kUnit = 0x1.0001p-64;

// Whether every real within delta = m x unit of hi + lo (hi = hi + lo
// rounded, |lo| <= ulp(hi)/2) rounds to hi: hi normal and above 2^-899,
// and delta + |lo| less than the distance from hi to the nearer midpoint
// between doubles, ulp(hi)/2 -- or, for a power of two, half of that below
// it. The binade of hi (1 - 2^-53) is that of hi but for a power of two,
// where it is the one below; so 2^-53 of it is that distance, or a safe
// bound for a power of two. Both sides are formed by one FMA each; m is at
// least |hi| in every use, so the margin in kUnit (2^-80 m) covers their
// rounding (2^-106 binade(hi) and less). The room is cut by kRoomCut,
// which leaves none for a binade of 2^-899 or below, nor for zero.
constexpr double kRoomCut = 0x1p-952;
IFS_VECTOR_INLINE Vec Settled(Vec hi, Vec lo, Vec m, double unit) {
  const Vec binade = Binade(hi * Splat(1 - 0x1p-53));
  Vec reach, room;
  IFS_EACH {
    reach.v[i] = _mm256_fmadd_pd(m.v[i], _mm256_set1_pd(unit), Abs(lo).v[i]);
    room.v[i] = _mm256_fmsub_pd(binade.v[i], _mm256_set1_pd(kHalfUlpScale), _mm256_set1_pd(kRoomCut));
  }
  return Lt(reach, room);
}
// double((x * a + y * b) + c) in x87 precision: one row of an affine map.
// T = RN64(RN64(RN64(x a) + RN64(y b)) + c) is within 2^-64 (B(x a) +
// B(y b) + |x a + y b| + |T|) of the exact value (B: binade), which is
// below 2^-64 (2 (|p1| + |p2|) + |hi|), give or take 2^-50 of it.
IFS_VECTOR_INLINE Vec MapRow(Vec x, Vec y, Vec a, Vec b, Vec c, Vec& settled) {
  const Vec p1 = x * a;
  const Vec e1 = ProductError(x, a, p1);
  const Vec p2 = y * b;
  const Vec e2 = ProductError(y, b, p2);
  Vec s, t, h, l, hi, lo;
  TwoSum(p1, p2, s, t);
  TwoSum(s, c, h, l);
  // The correction is below |h| unless s + c cancels; then hi is so small
  // beside the magnitudes that the bound below refuses it whatever lo is.
  FastTwoSum(h, ((l + t) + e1) + e2, hi, lo);
  const Vec sum = Abs(p1) + Abs(p2);
  Vec magnitude;
  IFS_EACH magnitude.v[i] = _mm256_fmadd_pd(sum.v[i], _mm256_set1_pd(2.0), Abs(hi).v[i]);
  settled = Settled(hi, lo, magnitude, kUnit);
  return hi;
}

// double(RN64(RN64(d x r) + z)) for d, r, z doubles: the shadow point's
// coordinate from the separation d (when it is exact), the rescale r and
// the current point z. T is within 2^-64 (B(d r) + |T|) of the exact value.
// The shadow point is 1e-5 from z, so |z| >= |d r| but within about that
// of an axis; the sum is split exactly by FastTwoSum there, the rest refused.
IFS_VECTOR_INLINE Vec Renormalised(Vec d, Vec r, Vec z, Vec& settled) {
  const Vec p = d * r;
  const Vec e = ProductError(d, r, p);
  Vec h, l, hi, lo;
  FastTwoSum(z, p, h, l);
  FastTwoSum(h, l + e, hi, lo);  // as in MapRow: only a cancelling p + z leaves h below l + e
  settled = And(Settled(hi, lo, Binade(p) + Abs(hi), kUnit), Ge(Abs(z), Abs(p)));
  return hi;
}

}  // namespace ifs::exact
