// The plot window fixed at iteration 1000 and the plotting of points from
// iteration 1001 on.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "drawing/palette.h"
#include "drawing/plot_window.h"
#include "search/search_driver.h"
#include "state/code.h"
#include "steps/new_candidate.h"
#include "steps/plot_step.h"
#include "test_support.h"

namespace ifs {
namespace {

using testing::Headless;

double Below(double v) { return std::nextafter(v, -std::numeric_limits<double>::infinity()); }
double Above(double v) { return std::nextafter(v, std::numeric_limits<double>::infinity()); }

struct PointCase {
  const char* name;
  double x, y;
  int px, py;  // -1: not plotted
};
void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }

// The window 0..1598 by 0..1198 makes x = 799 land on column 399.5 and
// y = 599 on row 299.5 exactly.
class PlotPointTest : public ::testing::TestWithParam<PointCase> {
 protected:
  void SetUp() override {
    h.screen.SetMode800x600();
    SearchState& s = h.ctx.s;
    s.xl = 0;
    s.xh = 1598;
    s.yl = 0;
    s.yh = 1198;
    s.n = 1001;
    s.colour = 77;
  }
  Headless h;
};

TEST_P(PlotPointTest, Lands) {
  const PointCase& c = GetParam();
  h.ctx.s.x = c.x;
  h.ctx.s.y = c.y;
  PlotStep(h.ctx.s, h.ctx.platform.screen);
  const auto& pixels = h.screen.Pixels();
  const auto drawn = std::count(pixels.begin(), pixels.end(), 77);
  if (c.px < 0) {
    EXPECT_EQ(drawn, 0);
  } else {
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(h.screen.Pixel(c.px, c.py), 77);
  }
}

INSTANTIATE_TEST_SUITE_P(Plot, PlotPointTest,
                         ::testing::Values(PointCase{"HalfColumnGoesToEven400", 799, 599, 400, 300},
                                           PointCase{"HalfColumnGoesToEven224", 449, 599, 224, 300},
                                           PointCase{"HalfRowGoesToEven", 799, 1198 - 298.5 * 2, 400, 298},
                                           PointCase{"JustInsideTopLeft", Above(0), Below(1198), 0, 0},
                                           PointCase{"JustInsideBottomRight", Below(1598), Above(0), 799, 599},
                                           PointCase{"OnTheLeftEdge", 0, 599, -1, -1},
                                           PointCase{"OnTheRightEdge", 1598, 599, -1, -1},
                                           PointCase{"OnTheBottomEdge", 799, 0, -1, -1},
                                           PointCase{"OnTheTopEdge", 799, 1198, -1, -1},
                                           PointCase{"Outside", -5, 2000, -1, -1}),
                         [](const ::testing::TestParamInfo<PointCase>& info) { return std::string(info.param.name); });

// Iteration 1000 sets the screen up and plots nothing; 1001 is the first
// point drawn.
TEST(PlotStepTest, FirstPointIsIteration1001) {
  Headless h;
  SearchState& s = h.ctx.s;
  h.ctx.s.palette = BuildPalette();
  s.xmin = s.ymin = -1;
  s.xmax = s.ymax = 1;
  s.x = s.y = 0;
  s.colour = 77;
  s.n = 1000;
  PlotStep(h.ctx.s, h.ctx.platform.screen);
  ASSERT_TRUE(h.screen.InGraphics());
  EXPECT_EQ(std::count(h.screen.Pixels().begin(), h.screen.Pixels().end(), 77), 0);
  s.n = 1001;
  PlotStep(h.ctx.s, h.ctx.platform.screen);
  EXPECT_EQ(h.screen.Pixel(400, 300), 77);
}

// The box -1..1 gives the window -1.2..1.2: x = -1 lands in column 67
// (66.58), x = 1 in column 732; the whole screen is cleared, the palette
// loaded and the title drawn.
TEST(SetupScreenTest, WindowIsTheBoxWidenedByATenth) {
  Headless h;
  SearchState& s = h.ctx.s;
  h.ctx.s.palette = BuildPalette();
  s.xmin = s.ymin = -1;
  s.xmax = s.ymax = 1;
  SetupScreen(h.ctx.s, h.ctx.platform.screen);
  EXPECT_NEAR(s.xl, -1.2, 1e-8);
  EXPECT_NEAR(s.xh, 1.2, 1e-8);
  EXPECT_NEAR(s.yl, -1.2, 1e-8);
  EXPECT_NEAR(s.yh, 1.2, 1e-8);
  EXPECT_EQ(s.xh, double(1 + 2 * double(0.1f)));
  EXPECT_EQ(h.screen.Registers(), s.palette);
  const auto& pixels = h.screen.Pixels();
  EXPECT_TRUE(std::all_of(pixels.begin() + 14 * Screen::kWidth, pixels.end(), [](std::uint8_t p) { return p == 0; }));
  EXPECT_GT(std::count(pixels.begin(), pixels.begin() + 14 * Screen::kWidth, 255), 0) << "the title";

  s.n = 1001;
  s.colour = 5;
  for (double x : {-1.0, 1.0}) {
    s.x = x;
    s.y = 0;
    PlotStep(h.ctx.s, h.ctx.platform.screen);
  }
  EXPECT_EQ(h.screen.Pixel(67, 300), 5);
  EXPECT_EQ(h.screen.Pixel(732, 300), 5);
}

TEST(SetupScreenTest, FlatBoxPlotsNothing) {
  Headless h;
  SearchState& s = h.ctx.s;
  s.xmin = s.xmax = 0.5;
  s.ymin = -1;
  s.ymax = 1;
  SetupScreen(h.ctx.s, h.ctx.platform.screen);
  s.n = 1001;
  s.colour = 9;
  for (double y : {-1.0, 0.0, 0.5}) {
    s.x = 0.5;
    s.y = y;
    PlotStep(h.ctx.s, h.ctx.platform.screen);
  }
  EXPECT_EQ(std::count(h.screen.Pixels().begin(), h.screen.Pixels().end(), 9), 0);
}

// In the driver's order: the box takes in the point of iteration 1000
// before the window is fixed, and a plotted point has the colour of the
// driver's map choice, before the shadow call steps it on.
TEST(PlotStepTest, InTheIteration) {
  Headless h;
  StartCandidate(h.ctx.s, *CoefficientsOf("aPGQVLIRNOSAI"));
  SearchState& s = h.ctx.s;
  s.n = 1000;
  s.xmin = s.ymin = -1;
  s.xmax = s.ymax = 1;
  s.x = 1.5;
  s.y = 0;
  Iterate(h.ctx);
  EXPECT_EQ(s.xmax, 1.5);
  EXPECT_NEAR(s.xh, 1.75, 1e-7);

  s.x = 0.25;
  s.y = 0.25;
  s.xl = s.yl = 0;
  s.xh = s.yh = 1;
  Iterate(h.ctx);
  const int plotted = h.screen.Pixel(200, 449);  // 0.25 x 799, 0.75 x 599, rounded
  ASSERT_NE(plotted, 0);
  EXPECT_EQ(plotted == 254 ? 1 : plotted + 1, s.colour);
}

}  // namespace
}  // namespace ifs
