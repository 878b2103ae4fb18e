// The bounding box of the orbit and what the checks of an iteration find.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "search/search_driver.h"
#include "state/code.h"
#include "state/constants.h"
#include "step_helpers.h"
#include "steps/collect_bounds.h"
#include "steps/judgement.h"
#include "steps/new_candidate.h"
#include "test_support.h"

namespace ifs {
namespace {

using testing::Above;
using testing::Below;
using testing::Coef;
using testing::Headless;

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
      {1.05, -0.5, 1.1, lyap_max, true, false, true}, {0.9, -0.5, 1.1, lyap_max, true, false, false},
      {1.5, -0.25, 1.0, -0.3, false, true, true},     {1.5, -0.1, 1.0, -0.3, false, true, false},
      {1.05, -0.25, 1.1, -0.3, true, true, true},     {1.2, -0.5, 1.1, -0.3, false, false, false},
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
