// The steps of one iteration, each on its own: the candidate generator, the
// chaos-game step, the two estimators, the bounding box and the checks.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "steps/chaos_step.h"
#include "search/check_step.h"
#include "state/code.h"
#include "steps/collect_bounds.h"
#include "state/constants.h"
#include "steps/dimension_step.h"
#include "steps/judgement.h"
#include "steps/lyapunov_step.h"
#include "steps/new_candidate.h"
#include "search/search_driver.h"
#include "test_support.h"

namespace ifs {
namespace {

using testing::Headless;

constexpr double kTenthF = double(0.1f);

// Whether two generators stand at the same place of their sequence.
bool SamePlace(Random a, Random b) {
  for (int k = 0; k < 4; ++k) {
    if (a.NextBits() != b.NextBits()) return false;
  }
  return true;
}

std::array<double, 13> Coef(std::string_view code) {
  const auto coef = CoefficientsOf(code);
  EXPECT_TRUE(coef.has_value()) << code;
  return coef.value_or(std::array<double, 13>{});
}

double Below(double v) { return std::nextafter(v, -std::numeric_limits<double>::infinity()); }
double Above(double v) { return std::nextafter(v, std::numeric_limits<double>::infinity()); }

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
      {"aMQFJWANCRTKH", true},  {"aAAAAAAAAAAAA", true}, {"aYYYYYYYYYYYY", true},
      {"AMQFJWANCRTKH", false}, {"bMQFJWANCRTKH", false}, {"aMQFJWANCRTK", false},
      {"aMQFJWANCRTKHA", false}, {"aMQFJWANCRTKZ", false}, {"aMQFJWANCRTKh", false},
      {"aMQFJWANCRT@K", false}, {"", false},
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
      {10, 0, 0, 10, false}, {11, 0, 0, 9, true},  {-10, 0, 0, 10, false}, {0, 10, -10, 0, false},
      {1, 10, -10, -1, true}, {9, 0, 0, 11, true}, {12, 12, 12, 12, true},  {12, -12, 12, 12, false},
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
    EXPECT_EQ(h.ctx.s.det1 <= 1, c.passes) << c.m1 << " " << c.m2 << " " << c.m3 << " " << c.m4
                                           << ": det " << h.ctx.s.det1;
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

// ------------------------------------------------------------ chaos step

class ChaosStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartCandidate(h.ctx.s, Coef("aRMMRNNQMMQPP"));
    // A point that never equals its shadow, so every call chooses a map.
    h.ctx.s.x = 0.25;
    h.ctx.s.xe = 0.5;
    h.ctx.s.run1 = h.ctx.s.run2 = h.ctx.s.colour = h.ctx.s.mapofs = 0;
  }
  // Forces the choice: r <= 1 always picks map 1, r > 0 (all but r = 0)
  // map 2.
  int Choose(int map) {
    h.ctx.s.p1 = map == 1 ? 1.0 : 0.0;
    ChaosStep(h.ctx.s, h.ctx.rng);
    EXPECT_EQ(h.ctx.s.mapofs, map == 1 ? 0 : 6);
    return h.ctx.s.colour;
  }
  Headless h;
};

TEST_F(ChaosStepTest, FirstChoiceOfTheRunGivesColourTwo) {
  EXPECT_EQ(Choose(1), 2);
  SetUp();
  EXPECT_EQ(Choose(2), 2);
}

TEST_F(ChaosStepTest, RunColours) {
  Choose(2);
  for (int colour : {172, 173, 174, 175, 176}) EXPECT_EQ(Choose(1), colour);
  EXPECT_EQ(Choose(2), 87);
  EXPECT_EQ(Choose(2), 88);

  // A run of map 1 after a map-2 choice: the 83rd gives 254, the 84th 1.
  for (int k = 1; k <= 82; ++k) Choose(1);
  EXPECT_EQ(Choose(1), 254);
  EXPECT_EQ(Choose(1), 1);
  // A run of map 2 after a map-1 choice: the 168th gives 254, the 169th 1.
  for (int k = 1; k <= 167; ++k) Choose(2);
  EXPECT_EQ(Choose(2), 254);
  EXPECT_EQ(Choose(2), 1);
}

TEST_F(ChaosStepTest, RunCounterWrapsAt16Bits) {
  h.ctx.s.run1 = 32767;
  EXPECT_EQ(Choose(1), 253);
  EXPECT_EQ(h.ctx.s.run1, -32768);
  EXPECT_EQ(Choose(1), 254);
  EXPECT_EQ(Choose(1), 1);
  for (int k = 0; k < 70000; ++k) {
    const int colour = Choose(1);
    ASSERT_GE(colour, 1);
    ASSERT_LE(colour, 254);
  }
}

TEST_F(ChaosStepTest, RandomEqualToP1PicksMap1) {
  SearchState& s = h.ctx.s;
  Random peek = h.ctx.rng;
  const double r = peek.Uniform();
  s.p1 = r;
  ChaosStep(h.ctx.s, h.ctx.rng);
  EXPECT_EQ(s.mapofs, 0);
  EXPECT_TRUE(SamePlace(h.ctx.rng, peek)) << "one number per choice";

  const double r2 = Random(peek).Uniform();
  s.p1 = Below(r2);
  ChaosStep(h.ctx.s, h.ctx.rng);
  EXPECT_EQ(s.mapofs, 6);
}

// Without a choice the previous map is applied again, no number is drawn
// and the colour steps on by one.
TEST_F(ChaosStepTest, PointOnItsShadowKeepsTheMap) {
  const struct {
    int before, after;
  } kCases[] = {{0, 1}, {1, 2}, {172, 173}, {253, 254}, {254, 1}};
  SearchState& s = h.ctx.s;
  for (const auto& c : kCases) {
    Choose(2);
    s.run1 = 17;
    s.run2 = 23;
    s.colour = std::int16_t(c.before);
    s.xe = s.x;
    s.p1 = 1;  // would pick map 1 if it chose
    const Random before = h.ctx.rng;
    ChaosStep(h.ctx.s, h.ctx.rng);
    EXPECT_EQ(s.colour, c.after);
    EXPECT_EQ(s.mapofs, 6);
    EXPECT_EQ(s.run1, 17);
    EXPECT_EQ(s.run2, 23);
    EXPECT_TRUE(SamePlace(h.ctx.rng, before));
    // Map 2 of aRMMRNNQMMQPP: 0.4 x + 0.3, 0.4 y + 0.3.
    EXPECT_EQ(s.xnew, double(static_cast<long double>(s.x) * (4 * kTenthF) + 3 * kTenthF));
    s.xe = 0.5;
  }
}

// xnew = (x c1 + y c2) + c5 with extended intermediates, rounded once.
TEST_F(ChaosStepTest, AffineMapRoundsOnce) {
  SearchState& s = h.ctx.s;
  Random points(77);
  int differs_from_double = 0;
  for (int k = 0; k < 2000; ++k) {
    s.coef = Coef("aPGQVLIRNOSAI");
    s.x = points.Uniform() * 2 - 1;
    s.y = points.Uniform() * 2 - 1;
    s.xe = s.x + 1;
    s.p1 = 1;
    ChaosStep(h.ctx.s, h.ctx.rng);
    const long double x = s.x, y = s.y;
    const double* c = &s.coef[0];
    EXPECT_EQ(s.xnew, double((x * c[1] + y * c[2]) + c[5]));
    EXPECT_EQ(s.ynew, double((x * c[3] + y * c[4]) + c[6]));
    const double plain = (s.x * c[1] + s.y * c[2]) + c[5];
    differs_from_double += plain != s.xnew;
  }
  EXPECT_GT(differs_from_double, 0) << "the cases should tell extended from double arithmetic";
}

// ------------------------------------------------------------- Lyapunov

// The iteration loop without the plot and the dimension: enough for the
// Lyapunov estimate.
void RunLyapunov(SearchContext& ctx, int iterations) {
  SearchState& s = ctx.s;
  for (int k = 0; k < iterations; ++k) {
    ChaosStep(ctx.s, ctx.rng);
    LyapunovStep(ctx.s, ctx.rng);
    s.x = s.xnew;
    s.y = s.ynew;
    s.n = s.n + 1;
  }
}

TEST(LyapunovStepTest, HalvingMapsGiveMinusOneBit) {
  Headless h;
  StartCandidate(h.ctx.s, Coef("aRMMRNNRMMRPP"));
  RunLyapunov(h.ctx, 2000);
  EXPECT_NEAR(h.ctx.s.lyap, -0.9999992, 1e-6);
  EXPECT_GT(h.ctx.s.lyap, -1.0);
}

TEST(LyapunovStepTest, QuarterTurnKeepsTheSeparation) {
  Headless h;
  std::array<double, 13> coef{};
  for (int m : {0, 6}) {
    coef[std::size_t(m + 2)] = 1.0;
    coef[std::size_t(m + 3)] = -1.0;
  }
  StartCandidate(h.ctx.s, coef);
  RunLyapunov(h.ctx, 1);
  // The first separation is the single-precision 1e-5: growth 0.99999995.
  EXPECT_NEAR(h.ctx.s.lsum, std::log(0.99999994947575L), 1e-12);
  RunLyapunov(h.ctx, 997);
  EXPECT_NEAR(h.ctx.s.lsum, std::log(0.99999994947575L), 1e-8);
  EXPECT_NEAR(h.ctx.s.lyap, 0.0, 1e-10);
}

TEST(LyapunovStepTest, FirstIterationMeasuresTheStretchOfX) {
  Headless h;
  StartCandidate(h.ctx.s, Coef("aYMMRNNYMMRNN"));  // x stretched by 1.2, y halved
  RunLyapunov(h.ctx, 1);
  const long double stretch = 1.2000000178813934L;
  EXPECT_NEAR(h.ctx.s.lsum, std::log(0.99999994947575L * stretch * stretch), 1e-12);
  EXPECT_NEAR(h.ctx.s.lyap, h.ctx.s.lsum * 0.7213469743728638, 1e-15);
}

// After each step the shadow point is 1e-5 from the new point, along the
// image of the previous separation; x, y are left at the shadow point's
// old position, xnew, ynew are the current point's image, and no number is
// drawn.
TEST(LyapunovStepTest, RenormalisesTheShadowPoint) {
  Headless h;
  StartCandidate(h.ctx.s, Coef("aPGQVLIRNOSAI"));
  SearchState& s = h.ctx.s;
  for (int k = 0; k < 200; ++k) {
    const long double ox = static_cast<long double>(s.xe) - s.x;
    const long double oy = static_cast<long double>(s.ye) - s.y;
    const double xe_before = s.xe, ye_before = s.ye;
    ChaosStep(h.ctx.s, h.ctx.rng);
    const double xnew = s.xnew, ynew = s.ynew;
    const double* c = &s.coef[std::size_t(s.mapofs)];
    const long double ix = c[1] * ox + c[2] * oy;  // the map's image of the separation
    const long double iy = c[3] * ox + c[4] * oy;
    const Random before = h.ctx.rng;
    LyapunovStep(h.ctx.s, h.ctx.rng);
    ASSERT_TRUE(SamePlace(h.ctx.rng, before));
    ASSERT_EQ(s.xnew, xnew);
    ASSERT_EQ(s.ynew, ynew);
    ASSERT_EQ(s.x, xe_before);
    ASSERT_EQ(s.y, ye_before);
    const long double dx = static_cast<long double>(s.xe) - s.xnew;
    const long double dy = static_cast<long double>(s.ye) - s.ynew;
    ASSERT_NEAR(double(std::hypot(dx, dy) / 1e-5L), 1.0, 1e-9) << "iteration " << k + 1;
    ASSERT_NEAR(double((dx * iy - dy * ix) / (std::hypot(dx, dy) * std::hypot(ix, iy))), 0.0, 1e-7);
    ASSERT_GT(dx * ix + dy * iy, 0);
    s.x = s.xnew;
    s.y = s.ynew;
    s.n = s.n + 1;
  }
  EXPECT_LT(s.lyap, 0.0) << "aPGQVLIRNOSAI is an accepted attractor";
}

// A zero first column sends the first separation (along x) to nothing; the
// shadow point then starts again 1e-5 to the right and the sum is left as
// it was.
TEST(LyapunovStepTest, ZeroSeparationRestartsTheShadowPoint) {
  Headless h;
  StartCandidate(h.ctx.s, Coef("aMOMQNNMOMQNN"));
  SearchState& s = h.ctx.s;
  ChaosStep(h.ctx.s, h.ctx.rng);
  LyapunovStep(h.ctx.s, h.ctx.rng);
  EXPECT_EQ(s.lsum, 0.0);
  EXPECT_EQ(s.lyap, 0.0);
  EXPECT_EQ(s.xe, double(static_cast<long double>(s.xnew) + double(0.00001f)));
  EXPECT_EQ(s.ye, s.ynew);
}

// With coef(m+1) = 0 the separation after the first map has no x part, so
// the next driver call finds x = xe and keeps the map without a draw; the
// plotted colour then steps on by two.
TEST(LyapunovStepTest, SeparationWithoutXKeepsTheMap) {
  Headless h;
  StartCandidate(h.ctx.s, Coef("aMRRMNNMRRMPP"));
  SearchState& s = h.ctx.s;
  ChaosStep(h.ctx.s, h.ctx.rng);
  const int mapofs = s.mapofs;
  const int plotted = s.colour;
  CheckStep(h.ctx);
  EXPECT_EQ(s.x, s.xe);
  const Random before = h.ctx.rng;
  ChaosStep(h.ctx.s, h.ctx.rng);
  EXPECT_TRUE(SamePlace(h.ctx.rng, before));
  EXPECT_EQ(s.mapofs, mapofs);
  const auto next = [](int c) { return c == 254 ? 1 : c + 1; };
  EXPECT_EQ(s.colour, next(next(plotted)));
}

// ------------------------------------------------------------ dimension

class DimensionStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartCandidate(h.ctx.s, Coef("aPGQVLIRNOSAI"));
    SearchState& s = h.ctx.s;
    s.x = s.y = 0;  // the reference point, whether or not it is replaced
    s.xp = s.yp = 0;
    s.xnew = s.ynew = 0;
    s.n = 201;
  }
  Headless h;
};

TEST_F(DimensionStepTest, NothingBeforeIteration200) {
  SearchState& s = h.ctx.s;
  s.n = 199;
  s.d2max = 7;
  s.xp = 0.5;
  const SearchState before = s;
  const Random rng = h.ctx.rng;
  DimensionStep(h.ctx.s, h.ctx.rng);
  EXPECT_TRUE(SamePlace(h.ctx.rng, rng));
  EXPECT_EQ(s.d2max, before.d2max);
  EXPECT_EQ(s.xp, before.xp);
  EXPECT_EQ(s.nlarge, before.nlarge);
  EXPECT_EQ(s.nsmall, before.nsmall);
  EXPECT_EQ(s.dim, before.dim);
}

TEST_F(DimensionStepTest, Iteration200FixesTheScaleAndTheReference) {
  SearchState& s = h.ctx.s;
  s.n = 200;
  s.xmin = -1;
  s.xmax = 2;
  s.ymin = 1;
  s.ymax = 5;
  s.x = 0.75;
  s.y = -0.5;
  s.xnew = 0.75;
  s.ynew = -0.5;
  const Random rng = h.ctx.rng;
  DimensionStep(h.ctx.s, h.ctx.rng);
  EXPECT_TRUE(SamePlace(h.ctx.rng, rng)) << "no number in iteration 200";
  EXPECT_EQ(s.d2max, 25.0);
  EXPECT_EQ(s.xp, 0.75);
  EXPECT_EQ(s.yp, -0.5);
  EXPECT_EQ(s.nlarge, 1.0) << "iteration 200 already counts";
  EXPECT_EQ(s.nsmall, 1.0);
}

TEST_F(DimensionStepTest, OneNumberPerIterationFrom201) {
  h.ctx.s.d2max = 1;
  for (double n = 201; n < 260; ++n) {
    h.ctx.s.n = n;
    Random expected = h.ctx.rng;
    expected.NextBits();
    DimensionStep(h.ctx.s, h.ctx.rng);
    ASSERT_TRUE(SamePlace(h.ctx.rng, expected)) << n;
  }
}

// The reference point moves to (x, y) with probability 0.02.
TEST_F(DimensionStepTest, ReferenceReplacedOneTimeInFifty) {
  SearchState& s = h.ctx.s;
  s.d2max = 1;
  int replaced = 0;
  constexpr int kCalls = 100000;
  for (int k = 0; k < kCalls; ++k) {
    s.x = k + 1;
    DimensionStep(h.ctx.s, h.ctx.rng);
    replaced += s.xp == s.x;
  }
  EXPECT_NEAR(replaced, 0.02 * kCalls, 5 * std::sqrt(0.02 * 0.98 * kCalls));
}

// Both radius tests are strict. The cases are built so that dist2 equals
// d2max x radius^2 exactly: d2max = r2 and dx = r2, all single-precision.
TEST_F(DimensionStepTest, RadiusTestsAreStrict) {
  const double large = double(0.001f), small = double(0.00001f);
  const struct {
    double d2max, dx;
    double nlarge, nsmall;
  } kCases[] = {
      {large, large, 0, 0},        // on the large radius
      {large, Below(large), 1, 0}, // just inside it
      {small, small, 1, 0},        // on the small radius, well inside the large
      {small, Below(small), 1, 1}, // just inside the small one
      {0, 0, 0, 0},                // a box of no size counts nothing
  };
  SearchState& s = h.ctx.s;
  for (const auto& c : kCases) {
    s.d2max = c.d2max;
    s.xnew = c.dx;
    s.nlarge = s.nsmall = 0;
    DimensionStep(h.ctx.s, h.ctx.rng);
    EXPECT_EQ(s.nlarge, c.nlarge) << "d2max " << c.d2max << " dx " << c.dx;
    EXPECT_EQ(s.nsmall, c.nsmall) << "d2max " << c.d2max << " dx " << c.dx;
  }
}

TEST_F(DimensionStepTest, EstimateFromTheCounts) {
  const struct {
    double nlarge, nsmall;  // before a call that hits both radii
    double dim, tolerance;
  } kCases[] = {
      {0, 0, 0.0, 0},
      {9, 0, 0.999998856682617, 1e-15},
      {19, 1, 0.999998856682617, 1e-15},
      {10, 0, 1.0414, 1e-4},
      {99, 0, 1.9999977, 1e-7},
  };
  SearchState& s = h.ctx.s;
  s.d2max = 1;
  for (const auto& c : kCases) {
    s.nlarge = c.nlarge;
    s.nsmall = c.nsmall;
    s.dim = -1;
    DimensionStep(h.ctx.s, h.ctx.rng);
    EXPECT_NEAR(s.dim, c.dim, c.tolerance) << c.nlarge << "/" << c.nsmall;
  }
  // Ten times as many large as small returns is not quite a dimension of 1.
  s.nlarge = 9;
  s.nsmall = 0;
  DimensionStep(h.ctx.s, h.ctx.rng);
  EXPECT_LT(s.dim, 1.0);

  // A return inside the large radius only changes the count, not dim.
  s.dim = 0.5;
  s.nlarge = 3;
  s.nsmall = 1;
  s.xnew = 0.01;
  DimensionStep(h.ctx.s, h.ctx.rng);
  EXPECT_EQ(s.nlarge, 4.0);
  EXPECT_EQ(s.nsmall, 1.0);
  EXPECT_EQ(s.dim, 0.5);
}

// The reference point set in iteration 200 is where the shadow point was,
// as the Lyapunov step leaves it.
TEST(DimensionStepOrderTest, ReferenceIsTheShadowPoint) {
  Headless h;
  StartCandidate(h.ctx.s, Coef("aRMMRNNRMMRNN"));
  SearchState& s = h.ctx.s;
  s.n = 200;
  s.x = s.y = 0;
  s.xe = double(0.00001f);
  s.ye = 0;
  s.xmin = s.ymin = -1;
  s.xmax = s.ymax = 1;
  ChaosStep(h.ctx.s, h.ctx.rng);
  CheckStep(h.ctx);
  EXPECT_EQ(s.xp, double(0.00001f));
  EXPECT_EQ(s.yp, 0.0);
}

// ------------------------------------------------------------ the box

TEST(CollectBoundsTest, IterationsHundredToThousand) {
  const struct {
    double n;
    bool counted;
  } kCases[] = {{1, false}, {99, false}, {100, true}, {101, true}, {1000, true}, {1001, false}, {200000, false}};
  for (const auto& c : kCases) {
    Headless h;
    StartCandidate(h.ctx.s, Coef("aRMMRNNRMMRNN"));
    SearchState& s = h.ctx.s;
    s.n = c.n;
    s.x = 0.3;
    s.y = -999999.5;
    CollectBounds(h.ctx.s);
    if (c.counted) {
      // The first point replaces all four reset values at once.
      EXPECT_EQ(s.xmin, 0.3);
      EXPECT_EQ(s.xmax, 0.3);
      EXPECT_EQ(s.ymin, -999999.5);
      EXPECT_EQ(s.ymax, -999999.5);
    } else {
      EXPECT_EQ(s.xmin, 1000000.0) << c.n;
      EXPECT_EQ(s.xmax, -1000000.0) << c.n;
      EXPECT_EQ(s.ymin, 1000000.0) << c.n;
      EXPECT_EQ(s.ymax, -1000000.0) << c.n;
    }
  }
}

TEST(CollectBoundsTest, FixedPointGivesAnEmptyBox) {
  Headless h;
  StartCandidate(h.ctx.s, Coef("aRMMRPPRMMRPP"));  // both maps: x / 2 + 0.3
  for (int k = 0; k < 1000; ++k) Iterate(h.ctx);
  const SearchState& s = h.ctx.s;
  EXPECT_EQ(s.xmin, s.xmax);
  EXPECT_EQ(s.ymin, s.ymax);
  EXPECT_NEAR(s.xmin, 0.6, 1e-6);
}

// --------------------------------------------------------- the judgement

TEST(JudgementTest, Thresholds) {
  const double lyap_max = -double(0.2f);
  const struct {
    double n, xnew, ynew, dim, lyap;
    bool accept, escaped, thin, stable;
  } kCases[] = {
      {201000, 0, 0, 2, -1, false, false, false, false},
      {201001, 0, 0, 2, -1, true, false, false, false},
      {1, 1e6, 0, 0, 0, false, false, false, false},
      {1, Above(1e6), 0, 0, 0, false, true, false, false},
      {500, 600000, -400000, 0, 0, false, false, false, false},
      {500, -600000, Above(400000), 0, 0, false, true, false, false},
      {998, 0, 0, 0, 5, false, false, false, false},
      {999, 0, 0, 0, -1, false, false, true, false},
      {999, 0, 0, 1, -1, false, false, false, false},
      {999, 0, 0, Below(1), -1, false, false, true, false},
      {999, 0, 0, 0.999998856682617, -1, false, false, true, false},
      {999, 0, 0, 1.5, lyap_max, false, false, false, false},
      {999, 0, 0, 1.5, -0.2, false, false, false, true},
      {999, 0, 0, 1.5, Above(lyap_max), false, false, false, true},
      {999, 0, 0, 1.5, 0, false, false, false, true},
      {999, 0, 0, 0.5, 0, false, false, true, true},
  };
  for (const auto& c : kCases) {
    SearchState s;  // with close returns of its own and a box
    s.nsmall = 1;
    s.nlarge = 40;
    s.xmin = s.ymin = -1;
    s.xmax = s.ymax = 1;
    s.n = c.n;
    s.xnew = c.xnew;
    s.ynew = c.ynew;
    s.dim = c.dim;
    s.lyap = c.lyap;
    const Judgement j = JudgeIteration(s);
    const std::string where = "n " + std::to_string(c.n) + " xnew " + std::to_string(c.xnew) + " dim " +
                              std::to_string(c.dim) + " lyap " + std::to_string(c.lyap);
    EXPECT_EQ(j.accept, c.accept) << where;
    EXPECT_EQ(j.escaped, c.escaped) << where;
    EXPECT_EQ(j.thin, c.thin) << where;
    EXPECT_EQ(j.stable, c.stable) << where;
  }
}

// Tighter bounds reject more; what only they reject is counted apart.
TEST(JudgementTest, TighterBoundsArePicks) {
  const double lyap_max = -double(0.2f);
  const struct {
    double dim, lyap, dim_min, lyap_max;
    bool thin, stable, picked;
  } kCases[] = {
      {1.05, -0.5, 1.1, lyap_max, true, false, true},
      {0.9, -0.5, 1.1, lyap_max, true, false, false},
      {1.5, -0.25, 1.0, -0.3, false, true, true},
      {1.5, -0.1, 1.0, -0.3, false, true, false},
      {1.05, -0.25, 1.1, -0.3, true, true, true},
      {1.2, -0.5, 1.1, -0.3, false, false, false},
      {1.1, -0.3, 1.1, -0.3, false, false, false},  // the bounds themselves pass
  };
  for (const auto& c : kCases) {
    SearchState s;
    s.n = 5000;
    s.dim = c.dim;
    s.lyap = c.lyap;
    const Judgement j = JudgeIteration(s, Thresholds{c.dim_min, c.lyap_max});
    const std::string where = "dim " + std::to_string(c.dim) + " lyap " + std::to_string(c.lyap);
    EXPECT_EQ(j.thin, c.thin) << where;
    EXPECT_EQ(j.stable, c.stable) << where;
    EXPECT_EQ(j.picked, c.picked) << where;
    EXPECT_EQ(j.reason() == "picks", c.picked) << where;
  }
}

// At its end a candidate without a close return of its own, or whose box
// has no width or no height, is turned away rather than accepted; before
// its end none of that matters.
TEST(JudgementTest, DegenerateAtTheEnd) {
  const struct {
    const char* what;
    double n, nsmall, xmin, xmax, ymin, ymax;
    bool accept, degenerate;
  } kCases[] = {
      {"a sound one", 201001, 3, -1, 1, -1, 1, true, false},
      {"no estimate of its own", 201001, 0, -1, 1, -1, 1, false, true},
      {"no width", 201001, 3, 0.5, 0.5, -1, 1, false, true},
      {"no height", 201001, 3, -1, 1, 0.25, 0.25, false, true},
      {"a point", 201001, 0, 0, 0, 0, 0, false, true},
      {"not at its end yet", 201000, 0, 0, 0, 0, 0, false, false},
  };
  for (const auto& c : kCases) {
    SearchState s;
    s.n = c.n;
    s.nsmall = c.nsmall;
    s.nlarge = c.nsmall;
    s.xmin = c.xmin;
    s.xmax = c.xmax;
    s.ymin = c.ymin;
    s.ymax = c.ymax;
    s.dim = 1.5;
    s.lyap = -1;
    const Judgement j = JudgeIteration(s);
    EXPECT_EQ(j.accept, c.accept) << c.what;
    EXPECT_EQ(j.degenerate, c.degenerate) << c.what;
    EXPECT_EQ(j.ends(), c.accept || c.degenerate) << c.what;
    EXPECT_EQ(j.reason(), c.degenerate ? "degenerate" : "") << c.what;
  }
}

}  // namespace
}  // namespace ifs
