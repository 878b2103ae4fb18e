// The two estimators: the Lyapunov exponent from the shadow point, the
// correlation dimension from close returns.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "search/driver_checks.h"
#include "state/code.h"
#include "state/constants.h"
#include "step_helpers.h"
#include "steps/chaos_step.h"
#include "steps/dimension_step.h"
#include "steps/lyapunov_step.h"
#include "steps/new_candidate.h"
#include "test_support.h"

namespace ifs {
namespace {

using testing::Below;
using testing::Coef;
using testing::Headless;
using testing::SamePlace;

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
      {large, large, 0, 0},         // on the large radius
      {large, Below(large), 1, 0},  // just inside it
      {small, small, 1, 0},         // on the small radius, well inside the large
      {small, Below(small), 1, 1},  // just inside the small one
      {0, 0, 0, 0},                 // a box of no size counts nothing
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
      {0, 0, 0.0, 0},        {9, 0, 0.999998856682617, 1e-15}, {19, 1, 0.999998856682617, 1e-15},
      {10, 0, 1.0414, 1e-4}, {99, 0, 1.9999977, 1e-7},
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

}  // namespace
}  // namespace ifs
