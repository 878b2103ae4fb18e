#pragma once
// Bookkeeping of the exact kernels' lanes: the map draw as an integer test,
// spills for the repairs done one lane at a time, lane masks, the range the
// vector path takes, the colour fold and the 16-bit counters, and the
// generator's words.

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "state/random.h"
#include "steps/exact/bounds.h"
#include "steps/exact/simd.h"

namespace ifs::exact {

// The largest 53-bit whole number k with k x 2^-53 <= p1 (-1 if there is
// none, 2^63 - 1 if every one is): r > p1 just when r's bits exceed it.
inline std::int64_t DrawThreshold(double p1) {
  if (!(p1 < 1)) return INT64_MAX;  // NaN included: r > p1 never holds
  if (p1 < 0) return -1;
  return static_cast<std::int64_t>(std::floor(p1 * 0x1p53));
}

// Lane values spilled for the repairs.
struct Spill {
  alignas(32) double v[kLanes];
};
IFS_VECTOR_INLINE Spill Spilled(Vec a) {
  Spill s;
  Store(s.v, a);
  return s;
}

// The generator's words. Random is a trivially copyable record of exactly
// these four words, so its bytes are its state.
using RandomWords = std::array<std::uint64_t, 4>;
static_assert(std::is_trivially_copyable_v<Random> && sizeof(Random) == sizeof(RandomWords));
inline RandomWords WordsOf(const Random& rng) { return std::bit_cast<RandomWords>(rng); }
inline Random RandomOf(const RandomWords& words) { return std::bit_cast<Random>(words); }

inline double MaskOf(bool set) { return set ? std::bit_cast<double>(~std::uint64_t{0}) : 0.0; }
inline bool IsSet(double mask) { return std::bit_cast<std::uint64_t>(mask) != 0; }

inline bool OutOfVectorRange(double v) { return v != 0 && !(std::fabs(v) >= kTiny); }

// OutOfVectorRange, lane by lane: not zero and not at least kTiny in
// magnitude (NaN included).
IFS_VECTOR_INLINE Vec OutOfRange(Vec v) {
  return AndNot(Compare<_CMP_NGE_UQ>(Abs(v), Splat(kTiny)), Eq(v, Splat(0.0)));
}

IFS_VECTOR_INLINE Vec MaskFromBits(int bits) {
  Vec r;
  IFS_EACH {
    const __m256i lane_bits = _mm256_setr_epi64x(1, 2, 4, 8);
    const __m256i word = _mm256_set1_epi64x((bits >> (kLanesPerVec * i)) & 0xf);
    r.v[i] = _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(word, lane_bits), lane_bits));
  }
  return r;
}

// colour = 1 + ((254 + colour) mod 254), the remainder in 0..253, for any
// 16-bit colour: (colour + 255) - 254 q with q = floor((colour + 254.5) /
// 254). That quotient is never within 1/508 of a whole number, far beyond
// the rounding of the FMA that forms it (below 2^-45), so its floor is
// exact, and so is the second FMA (small whole numbers).
IFS_VECTOR_INLINE Vec Fold(Vec colour) {
  Vec r;
  IFS_EACH {
    const __m256d q =
        _mm256_round_pd(_mm256_fmadd_pd(colour.v[i], _mm256_set1_pd(1.0 / 254.0), _mm256_set1_pd(254.5 / 254.0)),
                        _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    r.v[i] = _mm256_fnmadd_pd(q, _mm256_set1_pd(254.0), _mm256_add_pd(colour.v[i], _mm256_set1_pd(255.0)));
  }
  return r;
}
// The same for a colour already in 1..254.
IFS_VECTOR_INLINE Vec FoldFolded(Vec colour) {
  return Select(Eq(colour, Splat(254.0)), colour + Splat(1.0), Splat(1.0));
}
// A 16-bit counter incremented: 32767 wraps to -32768.
IFS_VECTOR_INLINE Vec Next16(Vec v) { return Select(Eq(v, Splat(32767.0)), v + Splat(1.0), Splat(-32768.0)); }

}  // namespace ifs::exact
