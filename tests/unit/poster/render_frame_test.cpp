// Framing of the poster: square cells with the box centred and a 5 %
// margin, or the search screen's stretched window; degenerate boxes; the
// cell of a point.

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>

#include "poster/render_frame.h"
#include "state/constants.h"

namespace ifs {
namespace {

struct FrameCase {
  const char* what;
  OrbitBox box;
  std::uint32_t width, height;
  bool stretch;
  double x0, y0, sx, sy;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.what; }

constexpr double kM = 1 + 2 * double(0.05f);  // box plus both margins
constexpr double kT = double(0.1f);           // the search window's margin

const FrameCase kFrames[] = {
    // Wide box in a square frame: the width limits, the height is centred.
    {"wide", {-1, 1, -0.5, 0.5}, 1000, 1000, false, -kM, kM, 1000 / (2 * kM), 1000 / (2 * kM)},
    // Tall box in a wide frame: the height limits.
    {"tall", {2, 3, -4, 0}, 800, 400, false, 2.5 - 4 * kM, -2 + 2 * kM, 400 / (4 * kM), 400 / (4 * kM)},
    // Stretched: the search's window, x and y apart.
    {"stretched", {-1, 1, -0.5, 0.5}, 800, 600, true, -1 - 2 * kT, 0.5 + kT, 800 / (2 + 4 * kT), 600 / (1 + 2 * kT)},
    // A horizontal segment: the width alone sets the scale, centred in y.
    {"segment", {0, 4, 1, 1}, 100, 100, false, 2 - 2 * kM, 1 + 2 * kM, 100 / (4 * kM), 100 / (4 * kM)},
    // A single point: an extent of 1 around it.
    {"point", {3, 3, -2, -2}, 200, 100, false, 3 - kM, -2 + kM / 2, 100 / kM, 100 / kM},
    // Stretched segment: the missing height borrows the width.
    {"stretched segment", {0, 4, 1, 1}, 100, 50, true, -4 * kT, 1 + 2 + 4 * kT, 100 / (4 + 8 * kT), 50 / (4 + 8 * kT)},
};

class FitFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FitFrameTest, PlacesTheBox) {
  const FrameCase& c = GetParam();
  const RenderFrame f = FitFrame(c.box, c.width, c.height, c.stretch);
  EXPECT_EQ(f.width, c.width);
  EXPECT_EQ(f.height, c.height);
  EXPECT_NEAR(f.x0, c.x0, 1e-9);
  EXPECT_NEAR(f.y0, c.y0, 1e-9);
  EXPECT_NEAR(f.sx, c.sx, 1e-9 * c.sx);
  EXPECT_NEAR(f.sy, c.sy, 1e-9 * c.sy);
  if (!c.stretch) {
    EXPECT_EQ(f.sx, f.sy);
  }
  // The box's centre is the frame's centre.
  const double cx = (c.box.xmin + c.box.xmax) / 2, cy = (c.box.ymin + c.box.ymax) / 2;
  EXPECT_NEAR((cx - f.x0) * f.sx, c.width / 2.0, 1e-6);
  EXPECT_NEAR((f.y0 - cy) * f.sy, c.height / 2.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Boxes, FitFrameTest, ::testing::ValuesIn(kFrames), [](const auto& info) {
  std::string name = info.param.what;
  for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

TEST(RenderFrameTest, TheBoxFillsTheLimitingSideLessItsMargins) {
  const OrbitBox box{-1, 1, -0.25, 0.25};
  const RenderFrame f = FitFrame(box, 2000, 1000, false);
  // 5 % of the box width on each side: 2000 / 2.2 cells per unit.
  EXPECT_EQ(f.CellOf(-1, 0) % 2000, std::int64_t(std::floor(0.1 * 2000 / 2.2)));
  EXPECT_EQ(f.CellOf(0.999999, 0) % 2000, std::int64_t(std::floor((0.1 + 1.999999) * 2000 / 2.2)));
}

TEST(RenderFrameTest, CellOfAPoint) {
  RenderFrame f;
  f.width = 4;
  f.height = 3;
  f.x0 = 0;
  f.y0 = 3;
  f.sx = f.sy = 1;
  struct Hit {
    double x, y;
    std::int64_t cell;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Hit h :
       {Hit{0, 3, 0}, Hit{0.5, 2.5, 0}, Hit{3.999, 2.999, 3}, Hit{0, 0.001, 8}, Hit{3.5, 0.5, 11}, Hit{1.5, 1.5, 5},
        Hit{4, 2, -1}, Hit{-0.001, 2, -1}, Hit{1, 3.001, -1}, Hit{1, 0, -1}, Hit{nan, 1, -1}, Hit{1, nan, -1}}) {
    EXPECT_EQ(f.CellOf(h.x, h.y), h.cell) << h.x << ", " << h.y;
  }
}

}  // namespace
}  // namespace ifs
