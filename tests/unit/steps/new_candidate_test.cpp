// The candidate generator and the codes of its candidates.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "state/code.h"
#include "state/constants.h"
#include "step_helpers.h"
#include "steps/new_candidate.h"
#include "test_support.h"

namespace ifs {
namespace {

using testing::Coef;
using testing::Headless;
using testing::kTenthF;
using testing::SamePlace;

// ---------------------------------------------------------------- codes

TEST(CodeTest, EveryLetterReadsBackToItsTenth) {
  for (int m = -12; m <= 12; ++m) {
    const std::string code = "a" + std::string(12, char(77 + m));
    ASSERT_TRUE(IsValidCode(code)) << code;
    const auto coef = Coef(code);
    for (int k = 1; k <= 12; ++k) EXPECT_EQ(coef[std::size_t(k)], m * kTenthF) << code;
    EXPECT_EQ(CodeOf(coef), code);
  }
  EXPECT_EQ(Coef("aYMMMMMMMMMMM")[1], 1.2000000178813934);
  EXPECT_EQ(Coef("aJMMMMMMMMMMM")[1], -0.30000000447034836);
  EXPECT_EQ(Coef("aAMMMMMMMMMMM")[1], -1.2000000178813934);
}

TEST(CodeTest, ValidCodes) {
  const struct {
    const char* code;
    bool valid;
  } kCases[] = {
      {"aMQFJWANCRTKH", true},
      {"aAAAAAAAAAAAA", true},
      {"aYYYYYYYYYYYY", true},
      {"AMQFJWANCRTKH", false},
      {"bMQFJWANCRTKH", false},
      {"aMQFJWANCRTK", false},
      {"aMQFJWANCRTKHA", false},
      {"aMQFJWANCRTKZ", false},
      {"aMQFJWANCRTKh", false},
      {"aMQFJWANCRT@K", false},
      {"", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(IsValidCode(c.code), c.valid) << c.code;
  EXPECT_FALSE(CoefficientsOf("aMQFJWANCRTKZ").has_value());
}

// ---------------------------------------------------------- new candidate

// NewCandidate against an independent reading of the same draws: twelve
// uniform numbers per attempt, m = floor(25 r) - 12 worked out exactly in
// integers, and a set accepted when |m1 m4 - m2 m3| <= 99 and |m7 m10 - m8
// m9| <= 99, not both 0.
TEST(NewCandidateTest, FollowsTheIntegerDeterminantRule) {
  Headless h(2024);
  SearchContext& ctx = h.ctx;
  ctx.rng = Random(2024);
  std::uint64_t attempts = 0;
  int map1_singular = 0, map2_singular = 0;
  std::map<char, int> translation_letters;
  constexpr int kCandidates = 4000;
  for (int c = 0; c < kCandidates; ++c) {
    Random shadow = ctx.rng;
    std::array<int, 13> m{};
    int d1 = 0, d2 = 0;
    do {
      ++attempts;
      for (int k = 1; k <= 12; ++k) {
        const std::uint64_t bits = shadow.NextBits() >> 11;  // uniform = bits / 2^53
        m[std::size_t(k)] = int((bits * 25) >> 53) - 12;
      }
      d1 = m[1] * m[4] - m[2] * m[3];
      d2 = m[7] * m[10] - m[8] * m[9];
    } while ((d1 == 0 && d2 == 0) || std::abs(d1) > 99 || std::abs(d2) > 99);

    NewCandidate(ctx.s, ctx.rng);
    const SearchState& s = ctx.s;
    std::string expected = "a";
    for (int k = 1; k <= 12; ++k) {
      expected += char(77 + m[std::size_t(k)]);
      ASSERT_EQ(s.coef[std::size_t(k)], m[std::size_t(k)] * kTenthF);
    }
    ASSERT_EQ(s.code, expected);
    ASSERT_TRUE(SamePlace(ctx.rng, shadow)) << "12 numbers per attempt, no others";
    ASSERT_LE(s.det1, 1.0);
    ASSERT_LE(s.det2, 1.0);
    ASSERT_NEAR(s.det1, std::abs(d1) * 0.01, 1e-7);
    ASSERT_NEAR(s.det2, std::abs(d2) * 0.01, 1e-7);
    ASSERT_GE(s.p1, 0.0);
    ASSERT_LE(s.p1, 1.0);
    ASSERT_EQ(s.p1 == 0, d1 == 0) << s.code;
    ASSERT_EQ(s.p1 == 1, d2 == 0) << s.code;
    ASSERT_NEAR(s.p1, double(std::abs(d1)) / (std::abs(d1) + std::abs(d2)), 1e-9);
    map1_singular += d1 == 0;
    map2_singular += d2 == 0;
    for (int k : {5, 6, 11, 12}) ++translation_letters[s.code[std::size_t(k)]];
  }
  // About two sets in three pass.
  const double pass = double(kCandidates) / double(attempts);
  EXPECT_GT(pass, 0.6);
  EXPECT_LT(pass, 0.75);
  // Sets with one singular map are kept, with p1 = 0 or 1.
  EXPECT_GT(map1_singular, 0);
  EXPECT_GT(map2_singular, 0);
  // The translations play no part in the test: each letter 1 time in 25.
  ASSERT_EQ(translation_letters.size(), 25u);
  for (const auto& [letter, count] : translation_letters) {
    EXPECT_NEAR(count, 4 * kCandidates / 25.0, 200) << letter;
  }
}

TEST(NewCandidateTest, ResetsTheCandidateAndKeepsTheRest) {
  Headless h;
  SearchState& s = h.ctx.s;
  s.state = STATE_QUIT;
  s.n = 123456;
  s.lsum = -77;
  s.nsmall = 5;
  s.nlarge = 9;
  s.xmin = s.xmax = s.ymin = s.ymax = 0.25;
  s.x = s.y = s.xe = s.ye = 3;
  s.dim = 1.75;
  s.run1 = 300;
  s.run2 = -4;
  s.colour = 99;
  s.mapofs = 6;
  s.xl = -9;
  s.xp = 0.125;
  NewCandidate(h.ctx.s, h.ctx.rng);

  EXPECT_EQ(s.state, STATE_ITERATE);
  EXPECT_EQ(s.n, 1.0);
  EXPECT_EQ(s.lsum, 0.0);
  EXPECT_EQ(s.nsmall, 0.0);
  EXPECT_EQ(s.nlarge, 0.0);
  EXPECT_EQ(s.xmin, 1000000.0);
  EXPECT_EQ(s.xmax, -1000000.0);
  EXPECT_EQ(s.ymin, 1000000.0);
  EXPECT_EQ(s.ymax, -1000000.0);
  EXPECT_EQ(s.x, 0.0500000007450580596923828125);
  EXPECT_EQ(s.y, 0.0500000007450580596923828125);
  EXPECT_EQ(s.xe, 0.05001000074480544);
  EXPECT_EQ(s.ye, s.y);
  EXPECT_TRUE(IsValidCode(s.code)) << s.code;
  // Carried over to the next candidate.
  EXPECT_EQ(s.dim, 1.75);
  EXPECT_EQ(s.run1, 300);
  EXPECT_EQ(s.run2, -4);
  EXPECT_EQ(s.colour, 99);
  EXPECT_EQ(s.mapofs, 6);
  EXPECT_EQ(s.xl, -9.0);
  EXPECT_EQ(s.xp, 0.125);
}

TEST(NewCandidateTest, WorkedExample) {
  Headless h;
  StartCandidate(h.ctx.s, Coef("aRMMRMMPOLQYA"));
  const SearchState& s = h.ctx.s;
  EXPECT_EQ(s.code, "aRMMRMMPOLQYA");
  EXPECT_NEAR(s.det1, 0.25, 1e-7);
  EXPECT_NEAR(s.det2, 0.14, 1e-7);
  EXPECT_NEAR(s.p1, 25.0 / 39.0, 1e-12);
  EXPECT_EQ(s.state, STATE_ITERATE);
  EXPECT_EQ(s.n, 1.0);
}

// The determinant test in terms of the integers: a map passes exactly when
// |m1 m4 - m2 m3| <= 99, because of the single-precision tenth.
TEST(NewCandidateTest, DeterminantBoundary) {
  const struct {
    int m1, m2, m3, m4;
    bool passes;
  } kCases[] = {
      {10, 0, 0, 10, false},  {11, 0, 0, 9, true}, {-10, 0, 0, 10, false}, {0, 10, -10, 0, false},
      {1, 10, -10, -1, true}, {9, 0, 0, 11, true}, {12, 12, 12, 12, true}, {12, -12, 12, 12, false},
  };
  Headless h;
  for (const auto& c : kCases) {
    std::array<double, 13> coef{};
    coef[1] = c.m1 * kTenthF;
    coef[2] = c.m2 * kTenthF;
    coef[3] = c.m3 * kTenthF;
    coef[4] = c.m4 * kTenthF;
    coef[7] = coef[10] = 5 * kTenthF;
    StartCandidate(h.ctx.s, coef);
    EXPECT_EQ(h.ctx.s.det1 <= 1, c.passes)
        << c.m1 << " " << c.m2 << " " << c.m3 << " " << c.m4 << ": det " << h.ctx.s.det1;
  }
  std::array<double, 13> diagonal{};
  diagonal[1] = diagonal[4] = 10 * kTenthF;  // 1.0000000149011612 each
  StartCandidate(h.ctx.s, diagonal);
  EXPECT_EQ(h.ctx.s.det1, 1.0000000298023226);
}

TEST(NewCandidateTest, OneSingularMapFixesTheChoice) {
  Headless h;
  StartCandidate(h.ctx.s, Coef("aMMMMNNRMMRNN"));  // map 1 is zero
  EXPECT_EQ(h.ctx.s.p1, 0.0);
  StartCandidate(h.ctx.s, Coef("aRMMRNNMMMMNN"));  // map 2 is zero
  EXPECT_EQ(h.ctx.s.p1, 1.0);
}

}  // namespace
}  // namespace ifs
