// The title line and the result caption in the top text row.

#include <gtest/gtest.h>

#include "drawing/captions.h"
#include "platform/font_8x14.h"
#include "test_support.h"

namespace ifs {
namespace {

using testing::Headless;

constexpr std::uint8_t kAttractor = 77;

// A graphics screen whose top rows are covered with attractor points.
class CaptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.screen.SetMode800x600();
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < Screen::kWidth; ++x) h.screen.DrawPoint(1, kAttractor, std::int16_t(x), std::int16_t(y));
    }
    h.ctx.s.code = "aMQFJWANCRTKH";
  }
  std::uint8_t px(int x, int y) const { return h.screen.Pixel(x, y); }

  // Whether the 8 x 14 cell at (left, 0) shows `ch`, white on black.
  ::testing::AssertionResult ShowsGlyph(int left, unsigned char ch) const {
    const platform::Glyph& glyph = platform::Font8x14()[ch];
    for (int row = 0; row < platform::kGlyphHeight; ++row) {
      for (int col = 0; col < platform::kGlyphWidth; ++col) {
        const std::uint8_t want = (glyph[std::size_t(row)] >> (7 - col)) & 1 ? 255 : 0;
        if (px(left + col, row) != want) {
          return ::testing::AssertionFailure() << "'" << ch << "' at x " << left << ": pixel (" << left + col << ", "
                                               << row << ") is " << int(px(left + col, row));
        }
      }
    }
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult ShowsText(int left, std::string_view text) const {
    for (std::size_t k = 0; k < text.size(); ++k) {
      auto r = ShowsGlyph(left + 8 * int(k), static_cast<unsigned char>(text[k]));
      if (!r) return r;
    }
    return ::testing::AssertionSuccess();
  }
  // Every pixel of rows y0..y1, columns x0..x1 has the colour.
  ::testing::AssertionResult Filled(int x0, int x1, int y0, int y1, std::uint8_t colour) const {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        if (px(x, y) != colour) {
          return ::testing::AssertionFailure()
                 << "pixel (" << x << ", " << y << ") is " << int(px(x, y)) << ", not " << int(colour);
        }
      }
    }
    return ::testing::AssertionSuccess();
  }
  Headless h;
};

TEST_F(CaptionsTest, TitleStartsAtColumn224) {
  DrawTitle(h.ctx.platform.screen);
  EXPECT_TRUE(ShowsText(224, TITLE_LINE));
  EXPECT_TRUE(Filled(0, 223, 0, 13, kAttractor));
  EXPECT_TRUE(Filled(544, 799, 0, 13, kAttractor));
  EXPECT_TRUE(Filled(0, 799, 14, 19, kAttractor));
}

TEST_F(CaptionsTest, ResultCaptionWipesTheBandAndStartsAtColumn240) {
  DrawTitle(h.ctx.platform.screen);
  DrawResultCaption(h.ctx.platform.screen, h.ctx.s.code);
  const std::string caption = ResultCaption(h.ctx.s.code);
  ASSERT_EQ(caption, "IFS   aMQFJWANCRTKH" + std::string(CREDIT_SUFFIX));
  ASSERT_EQ(caption.size(), 34u);
  EXPECT_TRUE(ShowsText(240, caption));
  EXPECT_TRUE(ShowsGlyph(288, 'a')) << "the code starts at x 288";
  EXPECT_TRUE(ShowsGlyph(384, 'H')) << "and ends at x 391";
  EXPECT_TRUE(Filled(224, 239, 0, 13, 0));
  EXPECT_TRUE(Filled(512, 799, 0, 13, 0)) << "the band runs to the right edge";
  EXPECT_TRUE(Filled(0, 223, 0, 13, kAttractor)) << "nothing left of the band";
  EXPECT_TRUE(Filled(0, 799, 14, 19, kAttractor)) << "nothing below the band";
}

// Text is cut at the right edge of the screen, never wrapped.
TEST_F(CaptionsTest, TextIsCutAtTheEdge) {
  h.screen.DrawText(1, 255, 0, std::string(20, '#'), 760, 590);
  for (int y = 590; y < 600; ++y) {
    for (int x = 0; x < 760; ++x) ASSERT_EQ(px(x, y), 0) << x << ", " << y;
  }
  EXPECT_TRUE(Filled(0, 799, 0, 19, kAttractor));
}

}  // namespace
}  // namespace ifs
