#pragma once
// Vector maths for the exact kernels: the values of one quantity in eight
// lanes (two AVX2 registers of four doubles each), with the operations the
// kernels need. The lanes are worked on together so that independent
// orbits interleave in the instruction stream (one orbit alone is one long
// chain of dependent operations). Comparisons give all-ones lanes. x86-64
// with AVX2 and FMA only: callers check the processor first.

#if !defined(__x86_64__)
#error "the exact vector kernels are built for x86-64 only"
#endif

#include <immintrin.h>

#include <cstdint>

#define IFS_VECTOR __attribute__((target("avx2,fma")))
#define IFS_VECTOR_INLINE __attribute__((target("avx2,fma"), always_inline)) inline

namespace ifs::exact {

// Lanes of one kernel step.
constexpr int kLanes = 8;
constexpr int kLanesPerVec = 4;
constexpr int kVecs = kLanes / kLanesPerVec;
static_assert(kLanes % kLanesPerVec == 0);

// The lanes' values of one quantity: kVecs registers of four doubles,
// worked on together so that the independent chains interleave in the
// instruction stream (one chain alone is one long chain of dependent
// operations). Comparisons give all-ones lanes.
struct Vec {
  __m256d v[kVecs];
};
struct Words {
  __m256i v[kVecs];
};

#define IFS_EACH _Pragma("GCC unroll 8") for (int i = 0; i < kVecs; ++i)

IFS_VECTOR_INLINE Vec Splat(double d) {
  Vec r;
  IFS_EACH r.v[i] = _mm256_set1_pd(d);
  return r;
}
IFS_VECTOR_INLINE Vec operator+(Vec a, Vec b) {
  Vec r;
  IFS_EACH r.v[i] = _mm256_add_pd(a.v[i], b.v[i]);
  return r;
}
IFS_VECTOR_INLINE Vec operator-(Vec a, Vec b) {
  Vec r;
  IFS_EACH r.v[i] = _mm256_sub_pd(a.v[i], b.v[i]);
  return r;
}
IFS_VECTOR_INLINE Vec operator*(Vec a, Vec b) {
  Vec r;
  IFS_EACH r.v[i] = _mm256_mul_pd(a.v[i], b.v[i]);
  return r;
}
IFS_VECTOR_INLINE Vec operator/(Vec a, Vec b) {
  Vec r;
  IFS_EACH r.v[i] = _mm256_div_pd(a.v[i], b.v[i]);
  return r;
}
IFS_VECTOR_INLINE Vec Max(Vec a, Vec b) {
  Vec r;
  IFS_EACH r.v[i] = _mm256_max_pd(a.v[i], b.v[i]);
  return r;
}
IFS_VECTOR_INLINE Vec Min(Vec a, Vec b) {
  Vec r;
  IFS_EACH r.v[i] = _mm256_min_pd(a.v[i], b.v[i]);
  return r;
}
IFS_VECTOR_INLINE Vec Sqrt(Vec a) {
  Vec r;
  IFS_EACH r.v[i] = _mm256_sqrt_pd(a.v[i]);
  return r;
}
IFS_VECTOR_INLINE Vec And(Vec a, Vec b) {
  Vec r;
  IFS_EACH r.v[i] = _mm256_and_pd(a.v[i], b.v[i]);
  return r;
}
// a and not m.
IFS_VECTOR_INLINE Vec AndNot(Vec a, Vec m) {
  Vec r;
  IFS_EACH r.v[i] = _mm256_andnot_pd(m.v[i], a.v[i]);
  return r;
}
IFS_VECTOR_INLINE Vec Xor(Vec a, Vec b) {
  Vec r;
  IFS_EACH r.v[i] = _mm256_xor_pd(a.v[i], b.v[i]);
  return r;
}
IFS_VECTOR_INLINE Vec Or(Vec a, Vec b) {
  Vec r;
  IFS_EACH r.v[i] = _mm256_or_pd(a.v[i], b.v[i]);
  return r;
}
template <int kPredicate>
IFS_VECTOR_INLINE Vec Compare(Vec a, Vec b) {
  Vec r;
  IFS_EACH r.v[i] = _mm256_cmp_pd(a.v[i], b.v[i], kPredicate);
  return r;
}
IFS_VECTOR_INLINE Vec Eq(Vec a, Vec b) { return Compare<_CMP_EQ_OQ>(a, b); }
IFS_VECTOR_INLINE Vec Le(Vec a, Vec b) { return Compare<_CMP_LE_OQ>(a, b); }
IFS_VECTOR_INLINE Vec Lt(Vec a, Vec b) { return Compare<_CMP_LT_OQ>(a, b); }
IFS_VECTOR_INLINE Vec Ge(Vec a, Vec b) { return Compare<_CMP_GE_OQ>(a, b); }
IFS_VECTOR_INLINE Vec Gt(Vec a, Vec b) { return Compare<_CMP_GT_OQ>(a, b); }
IFS_VECTOR_INLINE Vec Abs(Vec a) { return AndNot(a, Splat(-0.0)); }
// b where the mask is set, else a.
IFS_VECTOR_INLINE Vec Select(Vec mask, Vec a, Vec b) {
  Vec r;
  IFS_EACH r.v[i] = _mm256_blendv_pd(a.v[i], b.v[i], mask.v[i]);
  return r;
}
// a x b - p, rounded once: the exact error of p = a x b.
IFS_VECTOR_INLINE Vec ProductError(Vec a, Vec b, Vec p) {
  Vec r;
  IFS_EACH r.v[i] = _mm256_fmsub_pd(a.v[i], b.v[i], p.v[i]);
  return r;
}
// To the nearest whole number, an exact half to the even one.
IFS_VECTOR_INLINE Vec RoundEven(Vec a) {
  Vec r;
  IFS_EACH r.v[i] = _mm256_round_pd(a.v[i], _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  return r;
}
// a x b + c and c - a x b, each rounded once.
IFS_VECTOR_INLINE Vec MulAdd(Vec a, Vec b, Vec c) {
  Vec r;
  IFS_EACH r.v[i] = _mm256_fmadd_pd(a.v[i], b.v[i], c.v[i]);
  return r;
}
IFS_VECTOR_INLINE Vec NegMulAdd(Vec a, Vec b, Vec c) {
  Vec r;
  IFS_EACH r.v[i] = _mm256_fnmadd_pd(a.v[i], b.v[i], c.v[i]);
  return r;
}
// Bit l of the result: lane l's mask.
IFS_VECTOR_INLINE int Bits(Vec mask) {
  int bits = 0;
  IFS_EACH bits |= _mm256_movemask_pd(mask.v[i]) << (kLanesPerVec * i);
  return bits;
}
IFS_VECTOR_INLINE Vec Load(const double* p) {
  Vec r;
  IFS_EACH r.v[i] = _mm256_load_pd(p + kLanesPerVec * i);
  return r;
}
IFS_VECTOR_INLINE void Store(double* p, Vec a) { IFS_EACH _mm256_store_pd(p + kLanesPerVec * i, a.v[i]); }
IFS_VECTOR_INLINE void StoreUnaligned(double* p, Vec a) { IFS_EACH _mm256_storeu_pd(p + kLanesPerVec * i, a.v[i]); }

IFS_VECTOR_INLINE Words LoadWords(const std::uint64_t* p) {
  Words r;
  IFS_EACH r.v[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(p + kLanesPerVec * i));
  return r;
}
IFS_VECTOR_INLINE void StoreWords(std::uint64_t* p, Words a) {
  IFS_EACH _mm256_store_si256(reinterpret_cast<__m256i*>(p + kLanesPerVec * i), a.v[i]);
}
IFS_VECTOR_INLINE Words operator^(Words a, Words b) {
  Words r;
  IFS_EACH r.v[i] = _mm256_xor_si256(a.v[i], b.v[i]);
  return r;
}
IFS_VECTOR_INLINE Words operator+(Words a, Words b) {
  Words r;
  IFS_EACH r.v[i] = _mm256_add_epi64(a.v[i], b.v[i]);
  return r;
}
IFS_VECTOR_INLINE Words operator<<(Words a, int k) {
  Words r;
  IFS_EACH r.v[i] = _mm256_slli_epi64(a.v[i], k);
  return r;
}
IFS_VECTOR_INLINE Words operator>>(Words a, int k) {
  Words r;
  IFS_EACH r.v[i] = _mm256_srli_epi64(a.v[i], k);
  return r;
}
IFS_VECTOR_INLINE Words Rotl(Words a, int k) {
  Words r;
  IFS_EACH r.v[i] = _mm256_or_si256(_mm256_slli_epi64(a.v[i], k), _mm256_srli_epi64(a.v[i], 64 - k));
  return r;
}
// b where the mask is set, else a.
IFS_VECTOR_INLINE Words Select(Vec mask, Words a, Words b) {
  Words r;
  IFS_EACH r.v[i] = _mm256_blendv_epi8(a.v[i], b.v[i], _mm256_castpd_si256(mask.v[i]));
  return r;
}
// The words' bits as doubles, and back.
IFS_VECTOR_INLINE Vec AsDoubles(Words a) {
  Vec r;
  IFS_EACH r.v[i] = _mm256_castsi256_pd(a.v[i]);
  return r;
}
// All bits set where a > b (as signed 64-bit numbers).
IFS_VECTOR_INLINE Words Above(Words a, Words b) {
  Words r;
  IFS_EACH r.v[i] = _mm256_cmpgt_epi64(a.v[i], b.v[i]);
  return r;
}
IFS_VECTOR_INLINE Words Above(Words a, std::int64_t b) {
  Words r;
  IFS_EACH r.v[i] = _mm256_cmpgt_epi64(a.v[i], _mm256_set1_epi64x(b));
  return r;
}
IFS_VECTOR_INLINE Words LoadWords(const std::int64_t* p) {
  Words r;
  IFS_EACH r.v[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(p + kLanesPerVec * i));
  return r;
}

}  // namespace ifs::exact
