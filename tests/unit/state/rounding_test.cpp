// The fast rounding of the plot step gives what std::nearbyint gives: the
// nearest integer, halves to the even neighbour.

#include <gtest/gtest.h>

#include <cmath>

#include "state/rounding.h"

namespace {

TEST(RoundingTest, MatchesNearbyintIncludingHalves) {
  const long double cases[] = {0.0L,   0.5L,   1.5L,         2.5L,          224.5L,  239.5L, 299.5L, 399.5L,
                               66.58L, 798.5L, 799.4999999L, 0.4999999999L, 1e-300L, 598.5L, 732.1L, 400.5000001L};
  for (long double v : cases) {
    EXPECT_EQ(ifs::RoundHalfEven(v), static_cast<long>(std::nearbyint(v))) << double(v);
  }
  EXPECT_EQ(ifs::RoundHalfEven(399.5L), 400);
  EXPECT_EQ(ifs::RoundHalfEven(224.5L), 224);
}

TEST(RoundingTest, MatchesNearbyintOverManyFractions) {
  for (int k = 0; k <= 800 * 64; ++k) {
    const long double v = k / 64.0L;
    ASSERT_EQ(ifs::RoundHalfEven(v), static_cast<long>(std::nearbyint(v))) << double(v);
  }
}

}  // namespace
