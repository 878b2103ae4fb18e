// The logarithm of the exact kernels against GCC's quad-precision logq:
// the C library's logl keeps to the bound the kernels assume of it, the
// vector logarithm to its own, and a Lyapunov sum the vector path settles
// is the engine's to the bit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "steps/exact/available.h"
#include "steps/step_expressions.h"

#if defined(__x86_64__)
#include <quadmath.h>

#include "steps/exact/lane_tools.h"
#include "steps/exact/log.h"

namespace ifs::exact {
namespace {

// Growths as the Lyapunov step meets them, and the awkward ones: 1 and its
// neighbours, powers of two, both ends of every stretch of the table,
// the smallest the vector path takes and the largest double.
std::vector<double> Growths() {
  std::vector<double> g = {1.0,
                           std::nextafter(1.0, 0.0),
                           std::nextafter(1.0, 2.0),
                           0x1p-900,
                           0x1.fffffffffffffp1023,
                           0.5,
                           2.0,
                           1.29,
                           0.71,
                           0.25,
                           1e-10,
                           1e10};
  for (int k = -900; k <= 1000; k += 37) g.push_back(std::ldexp(1.0, k));
  for (int j = 0; j <= LogTable::kSize; ++j) {
    const double edge = 1 + double(j) / LogTable::kSize;
    for (double v : {edge, std::nextafter(edge, 0.0), std::nextafter(edge, 4.0)}) {
      g.push_back(v);
      g.push_back(v / 2);
    }
  }
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> wide(-40, 40), near(-0.3, 0.3), tiny(-1, 1);
  for (int k = 0; k < 200000; ++k) {
    g.push_back(std::exp(wide(rng)));
    g.push_back(1 + near(rng));
    g.push_back(1 + std::ldexp(tiny(rng), -int(rng() % 52)));
  }
  return g;
}

double Ln(double g) { return double(logq(__float128(g))); }

// |a - ln g| in units of 2^-64, worked out in quad precision.
double ErrorUnits(__float128 a, double g) { return double(ldexpq(fabsq(a - logq(__float128(g))), 64)); }

// The vector functions, eight values at a time.
IFS_VECTOR void LogOf(const Spill& g, Spill& s, Spill& t) {
  Vec vs, vt;
  Log(Load(g.v), KernelLogTable(), vs, vt);
  Store(s.v, vs);
  Store(t.v, vt);
}
IFS_VECTOR void SumOf(const Spill& growth, const Spill& lsum, Spill& sum, Spill& settled) {
  Vec ok;
  Store(sum.v, LyapunovSum(Load(growth.v), Load(lsum.v), KernelLogTable(), ok));
  Store(settled.v, ok);
}

TEST(ExactLogTest, TheCLibrarysLogStaysWithinTheBoundTheKernelsAssume) {
  // |logl(g) - ln g| < 2^-62.53 |ln g|: below one unit in the last place
  // of the 64-bit result, and the error of the constant ln 2.
  for (double g : Growths()) {
    const long double f = std::log(static_cast<long double>(g));
    ASSERT_LE(ErrorUnits(__float128(f), g), 2.77 * std::fabs(Ln(g))) << g;
  }
}

TEST(ExactLogTest, VectorLogarithmIsWithinItsBound) {
  if (!KernelAvailable()) GTEST_SKIP() << "no AVX2 and FMA";
  const std::vector<double> g = Growths();
  for (std::size_t k = 0; k + kLanes <= g.size(); k += kLanes) {
    Spill in, s, t;
    for (int l = 0; l < kLanes; ++l) in.v[l] = g[k + std::size_t(l)];
    LogOf(in, s, t);
    for (int l = 0; l < kLanes; ++l) {
      ASSERT_LE(ErrorUnits(__float128(s.v[l]) + t.v[l], in.v[l]), 0x1p-4) << in.v[l];  // 2^-68
    }
  }
}

// A settled sum is the engine's sum, whatever the magnitudes; and the
// settling test leaves few to the engine once the sum has grown.
TEST(ExactLogTest, ASettledLyapunovSumIsTheEngines) {
  if (!KernelAvailable()) GTEST_SKIP() << "no AVX2 and FMA";
  const std::vector<double> g = Growths();
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> scale(-12, 6);
  std::uint64_t settled = 0, large = 0, large_settled = 0;
  for (std::size_t k = 0; k + kLanes <= g.size(); k += kLanes) {
    Spill growth, lsum, got, ok;
    for (int l = 0; l < kLanes; ++l) {
      growth.v[l] = g[k + std::size_t(l)];
      const double magnitude = std::pow(10.0, scale(rng));
      lsum.v[l] = l == 0 ? 0.0 : (rng() & 1 ? -magnitude : magnitude);
    }
    SumOf(growth, lsum, got, ok);
    for (int l = 0; l < kLanes; ++l) {
      const bool is_large = std::fabs(lsum.v[l]) >= 100 && growth.v[l] > 0.007 && growth.v[l] < 150;
      large += is_large;
      if (!IsSet(ok.v[l])) continue;
      ++settled;
      large_settled += is_large;
      ASSERT_EQ(got.v[l], ifs::LyapunovSum(growth.v[l], lsum.v[l])) << growth.v[l] << " " << lsum.v[l];
    }
  }
  EXPECT_GT(settled, g.size() / 2);
  EXPECT_GT(double(large_settled), 0.99 * double(large));
}

}  // namespace
}  // namespace ifs::exact

#else
TEST(ExactLogTest, NoVectorKernelOnThisMachine) { GTEST_SKIP() << "the exact kernels are x86-64 only"; }
#endif
