// The chaos-game step: the map choice, the run colours and the affine map.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "state/code.h"
#include "state/constants.h"
#include "step_helpers.h"
#include "steps/chaos_step.h"
#include "steps/new_candidate.h"
#include "test_support.h"

namespace ifs {
namespace {

using testing::Below;
using testing::Coef;
using testing::Headless;
using testing::kTenthF;
using testing::SamePlace;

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
  const struct { int before, after; } kCases[] = {{0, 1}, {1, 2}, {172, 173}, {253, 254}, {254, 1}};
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

}  // namespace
}  // namespace ifs
