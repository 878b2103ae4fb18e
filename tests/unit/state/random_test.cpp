// The uniform generator: 53-bit reals in [0, 1), one sequence per seed,
// streams of one seed that do not overlap.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "state/random.h"

namespace ifs {
namespace {

TEST(RandomTest, UniformIsA53BitFractionBelowOne) {
  // The largest value the construction can give is (2^53 - 1) / 2^53.
  EXPECT_LT(double((~std::uint64_t{0}) >> 11) * 0x1.0p-53, 1.0);
  Random rng(12345);
  double lo = 1, hi = 0, sum = 0;
  constexpr int kDraws = 1 << 20;
  for (int k = 0; k < kDraws; ++k) {
    const double r = rng.Uniform();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    const double scaled = r * 0x1.0p53;
    ASSERT_EQ(scaled, std::floor(scaled)) << "not a multiple of 2^-53: " << r;
    lo = std::min(lo, r);
    hi = std::max(hi, r);
    sum += r;
  }
  EXPECT_LT(lo, 1e-5);
  EXPECT_GT(hi, 1 - 1e-5);
  EXPECT_NEAR(sum / kDraws, 0.5, 0.002);
}

TEST(RandomTest, UniformUsesTheTopBitsOfADraw) {
  Random a(7), b(7);
  for (int k = 0; k < 100; ++k) EXPECT_EQ(a.Uniform(), double(b.NextBits() >> 11) * 0x1.0p-53);
}

TEST(RandomTest, SameSeedSameSequence) {
  for (std::uint64_t seed : {0ULL, 1ULL, 86399ULL, ~0ULL}) {
    Random a(seed), b(seed);
    for (int k = 0; k < 1000; ++k) ASSERT_EQ(a.NextBits(), b.NextBits()) << "seed " << seed;
    Random c(99);
    c.Seed(seed);
    Random d(seed);
    EXPECT_EQ(c.NextBits(), d.NextBits()) << "reseeding restarts the sequence";
  }
}

TEST(RandomTest, NeighbouringSeedsDiffer) {
  std::set<std::uint64_t> firsts;
  for (std::uint64_t seed = 0; seed < 1000; ++seed) firsts.insert(Random(seed).NextBits());
  EXPECT_EQ(firsts.size(), 1000u);
}

TEST(RandomTest, StreamsOfOneSeedDiffer) {
  constexpr std::uint64_t kSeed = 4242;
  Random zero = Random::ForStream(kSeed, 0);
  Random plain(kSeed);
  EXPECT_EQ(zero.NextBits(), plain.NextBits()) << "stream 0 is the plain generator";

  Random jumped(kSeed);
  jumped.Jump();
  Random one = Random::ForStream(kSeed, 1);
  EXPECT_EQ(one.NextBits(), jumped.NextBits()) << "stream k is k jumps";

  // The first thousand draws of three streams have nothing in common.
  std::set<std::uint64_t> seen;
  for (unsigned stream = 0; stream < 3; ++stream) {
    Random r = Random::ForStream(kSeed, stream);
    for (int k = 0; k < 1000; ++k) seen.insert(r.NextBits());
  }
  EXPECT_EQ(seen.size(), 3000u);
}

}  // namespace
}  // namespace ifs
