// The screen read back from its PCX file and its PNG copy, for the gallery
// to make the images it misses: exactly the screen that was saved, and
// anything else refused with the reason.

#include <gtest/gtest.h>

#include "drawing/palette.h"
#include "output/pcx_file.h"
#include "output/png_file.h"
#include "output/screen_read.h"
#include "output/thumbnail.h"
#include "test_support.h"

namespace ifs {
namespace {

using testing::TempDir;

Screen Drawn() {
  Screen screen;
  screen.SetMode800x600();
  const Palette palette = BuildPalette();
  screen.SetPalette(palette.data(), 0, 255);
  // Runs of every length, and colours above 191 alone and in runs.
  for (int k = 0; k < 60000; ++k) {
    screen.DrawPoint(1, std::int16_t((k * 37) % 256), std::int16_t((k * 7) % 800), std::int16_t((k / 97) % 600));
  }
  for (int x = 100; x < 700; ++x) screen.DrawPoint(1, 250, std::int16_t(x), 300);
  return screen;
}

void ExpectSame(const Screen& got, const Screen& want) {
  EXPECT_TRUE(got.InGraphics());
  EXPECT_EQ(got.Pixels(), want.Pixels());
  EXPECT_EQ(got.Registers(), want.Registers());
}

TEST(ScreenReadTest, ThePcxFileAndThePngGiveTheScreenBack) {
  TempDir dir;
  const Screen screen = Drawn();
  std::string why;
  ASSERT_EQ(SavePcx(screen, 0, 0, 799, 599, dir / "a.PCX"), 1);
  ASSERT_TRUE(WriteScreenPng(screen, dir / "a.png", {{"Code", "a"}}, why)) << why;
  Screen from_pcx, from_png;
  ASSERT_TRUE(ReadScreenPcx(dir / "a.PCX", from_pcx, why)) << why;
  ExpectSame(from_pcx, screen);
  ASSERT_TRUE(ReadScreenPng(dir / "a.png", from_png, why)) << why;
  ExpectSame(from_png, screen);
}

TEST(ScreenReadTest, RefusesWhatIsNotASavedScreen) {
  TempDir dir;
  const Screen screen = Drawn();
  const std::vector<std::uint8_t> pcx = EncodePcx(screen, 0, 0, 799, 599);
  auto changed = [&](auto edit) {
    std::vector<std::uint8_t> bytes = pcx;
    edit(bytes);
    return bytes;
  };
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  } pcx_cases[] = {
      {"empty", {}, "not a 256-colour PCX"},
      {"part of the screen", EncodePcx(screen, 0, 0, 399, 599), "not an 800 x 600"},
      {"cut off", changed([](auto& b) { b.erase(b.begin() + 5000, b.end() - 769); }), "cut off"},
      {"no palette", changed([](auto& b) { b[b.size() - 769] = 0; }), "palette is missing"},
      {"longer", changed([](auto& b) {
         b.insert(b.end() - 769, {1, 2, 3});
       }),
       "more than"},
      {"other colours", changed([](auto& b) { b[b.size() - 10] = 13; }), "not the adapter's"},
  };
  for (const auto& c : pcx_cases) {
    Screen out;
    std::string why;
    EXPECT_FALSE(DecodeScreenPcx(c.bytes, out, why)) << c.name;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
  }
  // PNGs: an RGB one (a thumbnail), one cut short, one that is not there.
  std::string why;
  ASSERT_TRUE(WriteThumbnail(screen, dir / "thumb.png", why)) << why;
  ASSERT_TRUE(WriteScreenPng(screen, dir / "full.png", {}, why)) << why;
  const auto full = testing::ReadBytes(dir / "full.png");
  std::filesystem::resize_file(dir / "full.png", full.size() / 2);
  const struct {
    const char* name;
    const char* reason;
  } png_cases[] = {{"thumb.png", "not an 8-bit indexed"}, {"full.png", "not a readable PNG"}, {"none.png", "No such"}};
  for (const auto& c : png_cases) {
    Screen out;
    why.clear();
    EXPECT_FALSE(ReadScreenPng(dir / c.name, out, why)) << c.name;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
  }
}

}  // namespace
}  // namespace ifs
