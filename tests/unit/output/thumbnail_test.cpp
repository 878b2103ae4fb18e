// The gallery's thumbnails: 200 x 150, each pixel the 4 x 4 block it stands
// for averaged in linear light, so that one-pixel orbits stay visible.

#include <gtest/gtest.h>

#include <cmath>

#include "drawing/palette.h"
#include "output/thumbnail.h"

namespace ifs {
namespace {

// A screen in the 800 x 600 mode whose register 1 is `colour` and 0 black.
Screen WithColour(PaletteEntry colour) {
  Screen screen;
  screen.SetMode800x600();
  const PaletteEntry entries[2] = {{0, 0, 0}, colour};
  screen.SetPalette(entries, 0, 1);
  return screen;
}

std::uint8_t At(const std::vector<std::uint8_t>& thumb, int x, int y, int channel) {
  return thumb[(std::size_t(y) * kThumbWidth + std::size_t(x)) * 3 + std::size_t(channel)];
}

// The stored value of linear light `l`, worked out from sRGB's own formula.
int StoredOf(double l) {
  const double c = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
  return int(std::lrint(255 * c));
}

TEST(ThumbnailTest, IsTheScreenAQuarterTheSize) {
  EXPECT_EQ(kThumbWidth, 200);
  EXPECT_EQ(kThumbHeight, 150);
  Screen screen = WithColour({63, 32, 8});
  const std::vector<std::uint8_t> thumb = MakeThumbnail(screen);
  ASSERT_EQ(thumb.size(), 200u * 150u * 3u);
  // All black, then all of one colour: the same, exactly (252, 128, 32).
  EXPECT_EQ(std::count(thumb.begin(), thumb.end(), 0), std::ptrdiff_t(thumb.size()));
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) screen.DrawPoint(1, 1, std::int16_t(x), std::int16_t(y));
  }
  const std::vector<std::uint8_t> full = MakeThumbnail(screen);
  for (int y : {0, 77, 149}) {
    for (int x : {0, 123, 199}) {
      EXPECT_EQ((std::array{At(full, x, y, 0), At(full, x, y, 1), At(full, x, y, 2)}),
                (std::array<std::uint8_t, 3>{252, 128, 32}));
    }
  }
}

// A thin orbit: a white line one pixel wide through a row of blocks, and a
// single white point. Each lights only its own thumbnail pixels, with the
// light of a quarter and of a sixteenth of the block.
TEST(ThumbnailTest, ThinOrbitsStayVisible) {
  Screen screen = WithColour({63, 63, 63});
  for (int x = 0; x < 800; ++x) screen.DrawPoint(1, 1, std::int16_t(x), 41);  // in thumbnail row 10
  screen.DrawPoint(1, 1, 403, 303);                                           // in thumbnail pixel (100, 75)
  const std::vector<std::uint8_t> thumb = MakeThumbnail(screen);
  const double white = std::pow((252 / 255.0 + 0.055) / 1.055, 2.4);
  const int line = StoredOf(white / 4), point = StoredOf(white / 16);
  EXPECT_GT(line, 120) << "a plain average would give 63";
  EXPECT_GT(point, 60) << "a plain average would give 16";
  for (int y = 0; y < kThumbHeight; ++y) {
    for (int x = 0; x < kThumbWidth; ++x) {
      const int want = y == 10 ? line : (x == 100 && y == 75) ? point : 0;
      for (int c = 0; c < 3; ++c) ASSERT_EQ(At(thumb, x, y, c), want) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace ifs
