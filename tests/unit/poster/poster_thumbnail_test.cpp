// A find's thumbnail as its poster shows it: the bulk of the attractor
// framed with square pixels and centred (no caption row), the same pixels
// every time, and nothing for an orbit that escapes at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "output/thumbnail.h"
#include "poster/poster_thumbnail.h"
#include "search/form_measures.h"
#include "search/trimmed_box.h"
#include "state/code.h"
#include "state/search_state.h"
#include "steps/new_candidate.h"

namespace ifs {
namespace {

struct LitBox {
  int left = kThumbWidth, right = -1, top = kThumbHeight, bottom = -1;
};

LitBox LitPixels(const std::vector<std::uint8_t>& pixels) {
  LitBox b;
  for (int y = 0; y < kThumbHeight; ++y) {
    for (int x = 0; x < kThumbWidth; ++x) {
      const std::uint8_t* p = &pixels[(std::size_t(y) * kThumbWidth + std::size_t(x)) * 3];
      if (std::max({p[0], p[1], p[2]}) < 24) continue;  // dark: the density's faintest points left aside
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
    }
  }
  return b;
}

TEST(PosterThumbnailTest, TheBulkFramedWithSquarePixelsAndCentred) {
  // The dragon: its bulk's box, about 1.6 wide and 1.1 high, fills the
  // thumbnail's width; its height takes the same scale, centred.
  const char* code = "aRHRRMMHHRHWM";
  std::vector<std::uint8_t> pixels;
  ASSERT_TRUE(DrawPosterThumbnail(code, pixels));
  ASSERT_EQ(pixels.size(), std::size_t(kThumbWidth) * kThumbHeight * 3);
  SearchState s;
  StartCandidate(s, *CoefficientsOf(code));
  const MeasuringOrbit orbit = MeasuringOrbitOf(s.coef, s.p1, s.code);
  const OrbitBox box = TrimmedBoxes(orbit.xs, orbit.ys, kDefaultFrameShare).Box(kDefaultFrameShare);
  const double aspect = (box.xmax - box.xmin) / (box.ymax - box.ymin);
  const LitBox lit = LitPixels(pixels);
  const double lit_aspect = double(lit.right - lit.left + 1) / double(lit.bottom - lit.top + 1);
  EXPECT_NEAR(lit_aspect, aspect, 0.12 * aspect) << "square pixels";
  EXPECT_NEAR(lit.left, kThumbWidth - 1 - lit.right, 3) << "centred across";
  EXPECT_NEAR(lit.top, kThumbHeight - 1 - lit.bottom, 3) << "centred up and down";
  EXPECT_GT(lit.top, 4) << "no caption row: the frame's margin is dark";
  std::vector<std::uint8_t> again;
  ASSERT_TRUE(DrawPosterThumbnail(code, again));
  EXPECT_EQ(again, pixels);
}

TEST(PosterThumbnailTest, NothingToDrawForAnOrbitThatEscapesAtOnce) {
  std::vector<std::uint8_t> pixels;
  EXPECT_FALSE(DrawPosterThumbnail("aYMMYYYYMMYYY", pixels));
}

}  // namespace
}  // namespace ifs
