#pragma once
// The natural logarithm of the exact kernels, and the Lyapunov sum it
// feeds: lsum = double(logl(growth) + lsum), as the engine stores it.
//
// The engine's logl is the C library's: on x86-64 the x87 instruction
// fyl2x (fyl2xp1 for |g - 1| < 0.29, on g - 1, which is exact there)
// times the loaded constant ln 2. The processor documents both as off by
// less than one unit in the last place of their 64-bit result, |F - f| <
// 2^-63 |f| for f = y log2 g, where y is ln 2 rounded to 64 bits (off by
// at most 2^-65, 2^-64.47 of ln 2); so the F it returns is within
// 2^-62.53 |ln g| of ln g. Its bits cannot be reproduced, and they need not
// be: the vector path forms A = hi + lo, lsum + ln g to within 2^-67, and
// the x87 sum T = RN64(F + lsum) lies within
//   delta = 2^-64 (B(T) + 2.77 |ln g|) + 2^-67
// of A. When every real within delta of A rounds to hi (bounds.h,
// Settled), hi is the engine's lsum whatever F was; otherwise that lane's
// sum is the engine's expression, logl and all (about one in two thousand:
// the 2^-64 B(T) of the x87 sum alone is 2^-12 of the room).
//
// ln g for a normal g = 2^e m, m in [1, 2): with j the top 7 bits of m's
// fraction, c_j = 1 + (j + 1/2)/128 the middle of its stretch and v_j =
// 1/c_j rounded to a double, m v_j = 1 + r with |r| < 2^-8 (1 + 2^-40), and
//   ln g = e ln 2 - ln v_j + ln(1 + r).
// The product m v_j is split exactly by an FMA, ph + pl, and rh = ph - 1
// is exact (Sterbenz), so r = rh + pl exactly; ln(1 + r) = ln(1 + rh) +
// pl (1 - rh) to 2^-69 (the next term, pl rh^2, and pl^2 are smaller), and
// ln(1 + rh) = rh - rh^2/2 + rh^3 P(rh), P the series up to rh^5/8, cut
// off below 2^-75. The table holds v_j and -ln v_j as a double-double
// good to 2^-105; ln 2 = hi + lo with hi of 42 bits, so e hi is exact for
// every |e| < 2^11, and e lo is good to 2^-83. The four large parts (e
// ln2_hi, -ln v_j's hi, rh, -rh^2/2) are added exactly (TwoSum); the
// rest (their errors, e ln2_lo, -ln v_j's lo, the pl term, the low half of
// rh^2/2 from an FMA, rh^3 P, the last within 2^-75.3 as the products and
// the Horner steps round) is added up in doubles, below 2^-25 all told,
// each addition off by 2^-78 at most. Altogether within 2^-68 of ln g.

#include <cstdint>

#include "steps/exact/bounds.h"
#include "steps/exact/simd.h"

namespace ifs::exact {

struct LogTable {
  static constexpr int kBits = 7;
  static constexpr int kSize = 1 << kBits;
  alignas(32) double inverse[kSize];  // v_j, 1 / c_j rounded
  alignas(32) double hi[kSize];       // -ln v_j = hi + lo, to 2^-105
  alignas(32) double lo[kSize];
  double ln2_hi = 0;  // ln 2 = ln2_hi + ln2_lo, ln2_hi of 42 significant bits
  double ln2_lo = 0;
};

// Built once, from the quad-precision logarithm of GCC's libquadmath.
const LogTable& KernelLogTable();

// ln g = s + t, off by at most 2^-68, for g normal and positive (other
// lanes get meaningless values): s the rounded sum of the four large
// parts, t the rest.
IFS_VECTOR_INLINE void Log(Vec g, const LogTable& table, Vec& s, Vec& t) {
  Vec e, m, v, lv_hi, lv_lo;
  IFS_EACH {
    const __m256i bits = _mm256_castpd_si256(g.v[i]);
    // e as a double: the biased exponent e + 1023 (below 2^11) put into
    // the low bits of 2^52, then 2^52 + 1023 taken away, both exact.
    const __m256i magic = _mm256_set1_epi64x(0x4330000000000000LL);
    e.v[i] = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(_mm256_srli_epi64(bits, 52), magic)),
                           _mm256_set1_pd(0x1p52 + 1023));
    const __m256i j =
        _mm256_and_si256(_mm256_srli_epi64(bits, 52 - LogTable::kBits), _mm256_set1_epi64x(LogTable::kSize - 1));
    m.v[i] = _mm256_castsi256_pd(_mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi64x(0x000fffffffffffffLL)),
                                                 _mm256_set1_epi64x(0x3ff0000000000000LL)));
    v.v[i] = _mm256_i64gather_pd(table.inverse, j, 8);
    lv_hi.v[i] = _mm256_i64gather_pd(table.hi, j, 8);
    lv_lo.v[i] = _mm256_i64gather_pd(table.lo, j, 8);
  }
  const Vec ph = m * v;
  const Vec pl = ProductError(m, v, ph);
  const Vec rh = ph - Splat(1.0);
  const Vec sq = rh * rh;
  const Vec sqe = ProductError(rh, rh, sq);
  Vec p = MulAdd(Splat(-1.0 / 8), rh, Splat(1.0 / 7));
  p = MulAdd(p, rh, Splat(-1.0 / 6));
  p = MulAdd(p, rh, Splat(1.0 / 5));
  p = MulAdd(p, rh, Splat(-1.0 / 4));
  p = MulAdd(p, rh, Splat(1.0 / 3));
  const Vec cubic = (rh * sq) * p;
  const Vec tail = NegMulAdd(pl, rh, pl);  // pl (1 - rh)

  // e ln2_hi is exact, and either 0 or at least ln 2 in magnitude, above
  // -ln v_j (in [0, ln 2)): FastTwoSum splits that sum exactly.
  Vec s1, t1, s2, t2, t3;
  FastTwoSum(e * Splat(table.ln2_hi), lv_hi, s1, t1);
  TwoSum(s1, rh, s2, t2);
  TwoSum(s2, sq * Splat(-0.5), s, t3);
  const Vec rest = ((t1 + t2) + t3) + MulAdd(e, Splat(table.ln2_lo), lv_lo);
  t = (rest + NegMulAdd(sqe, Splat(0.5), tail)) + cubic;
}

// double(logl(growth) + lsum) where `settled` is set (growth normal and
// positive there); elsewhere the engine's expression must work it out.
// |T - (hi + lo)| <= 2^-64 (|hi| (1 + 2^-52) + 2.77 (|s| + |t|)) + 2^-67
// + the rounding of lo, below 2^-64 (|hi| + 3 (|s| + |t|) + 2^-3) with
// kUnit's margin.
IFS_VECTOR_INLINE Vec LyapunovSum(Vec growth, Vec lsum, const LogTable& table, Vec& settled) {
  Vec s, t;
  Log(growth, table, s, t);
  // |l + t| < 2^-53 |h| + 2^-25 (l is half an ulp of h at most, |t| <
  // 2^-25), so FastTwoSum is exact unless |h| < 2^-24; and then hi is
  // refused whatever lo is: the room, 2^-53 B(hi) < 2^-76, is far below
  // the 2^-67 of the reach.
  Vec h, l, hi, lo;
  TwoSum(lsum, s, h, l);
  FastTwoSum(h, l + t, hi, lo);
  const Vec m = Abs(hi) + (Splat(3.0) * (Abs(s) + Abs(t)) + Splat(0x1p-3));
  settled = Settled(hi, lo, m, kUnit);
  return hi;
}

}  // namespace ifs::exact
