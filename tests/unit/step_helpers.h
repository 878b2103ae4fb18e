#pragma once
// Small helpers of the step tests: codes as coefficients, generators
// compared by their place, and the doubles either side of a value.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "state/code.h"
#include "state/random.h"

namespace ifs::testing {

constexpr double kTenthF = double(0.1f);

// Whether two generators stand at the same place of their sequence.
inline bool SamePlace(Random a, Random b) {
  for (int k = 0; k < 4; ++k) {
    if (a.NextBits() != b.NextBits()) return false;
  }
  return true;
}

inline std::array<double, 13> Coef(std::string_view code) {
  const auto coef = CoefficientsOf(code);
  EXPECT_TRUE(coef.has_value()) << code;
  return coef.value_or(std::array<double, 13>{});
}

inline double Below(double v) { return std::nextafter(v, -std::numeric_limits<double>::infinity()); }
inline double Above(double v) { return std::nextafter(v, std::numeric_limits<double>::infinity()); }

}  // namespace ifs::testing
