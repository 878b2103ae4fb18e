// The colour table: three cosine waves over entries 1..254, black and white
// at the ends, and its load into the colour registers.

#include <gtest/gtest.h>

#include "drawing/palette.h"
#include "test_support.h"

namespace ifs {
namespace {

using testing::Headless;

class PaletteTest : public ::testing::Test {
 protected:
  void SetUp() override { h.ctx.s.palette = BuildPalette(); }
  const PaletteEntry& at(int k) const { return h.ctx.s.palette[std::size_t(k)]; }
  Headless h;
};

TEST_F(PaletteTest, TellingEntries) {
  const struct {
    int entry;
    PaletteEntry rgb;
  } kRows[] = {
      {0, {0, 0, 0}},     {1, {15, 16, 63}},  {2, {14, 17, 63}},   {42, {0, 47, 48}},   {43, {0, 48, 47}},
      {64, {4, 59, 31}},  {85, {16, 63, 15}}, {127, {47, 48, 0}},  {128, {48, 47, 0}},  {170, {63, 15, 16}},
      {200, {55, 1, 38}}, {212, {48, 0, 47}}, {254, {16, 15, 63}}, {255, {63, 63, 63}},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(at(row.entry), row.rgb) << "entry " << row.entry << " is (" << int(at(row.entry).red) << ", "
                                      << int(at(row.entry).green) << ", " << int(at(row.entry).blue) << ")";
  }
}

TEST_F(PaletteTest, ShapeOfTheCycle) {
  const struct {
    std::uint8_t PaletteEntry::*component;
    const char* name;
    int full_from, full_to, full2_from, full2_to, zero_from, zero_to;
  } kWaves[] = {
      {&PaletteEntry::blue, "blue", 1, 10, 245, 254, 118, 137},
      {&PaletteEntry::green, "green", 75, 95, 75, 95, 203, 222},
      {&PaletteEntry::red, "red", 160, 180, 160, 180, 33, 52},
  };
  for (const auto& wave : kWaves) {
    for (int k = 1; k <= 254; ++k) {
      const int v = at(k).*wave.component;
      const bool full = (k >= wave.full_from && k <= wave.full_to) || (k >= wave.full2_from && k <= wave.full2_to);
      const bool zero = k >= wave.zero_from && k <= wave.zero_to;
      EXPECT_EQ(v == 63, full) << wave.name << " of entry " << k << " is " << v;
      EXPECT_EQ(v == 0, zero) << wave.name << " of entry " << k << " is " << v;
      EXPECT_LE(v, 63);
    }
  }
}

TEST_F(PaletteTest, EveryCycleEntryIsAColour) {
  for (int k = 1; k <= 254; ++k) {
    const PaletteEntry& e = at(k);
    const int sum = e.red + e.green + e.blue;
    EXPECT_TRUE(sum == 94 || sum == 95) << "entry " << k << " sums to " << sum;
    EXPECT_NE(e, (PaletteEntry{0, 0, 0})) << k;
    EXPECT_NE(e, (PaletteEntry{63, 63, 63})) << k;
  }
}

// Each load sends all 256 entries, entry 0 included.
TEST_F(PaletteTest, LoadSendsEveryEntry) {
  h.screen.SetMode800x600();
  Palette junk;
  junk.fill({1, 2, 3});
  ASSERT_EQ(h.screen.SetPalette(junk.data(), 0, 255), 1);
  LoadPalette(h.ctx.platform.screen, h.ctx.s.palette);
  EXPECT_EQ(h.screen.Registers(), h.ctx.s.palette);
}

TEST(SetPaletteTest, IndexRange) {
  const struct {
    int first, last;
    bool loads;
  } kCases[] = {{0, 255, true}, {7, 7, true},  {0, 0, true},    {255, 255, true},
                {-1, 5, false}, {5, 4, false}, {0, 256, false}, {300, 300, false}};
  Palette table;
  table.fill({9, 9, 9});
  for (const auto& c : kCases) {
    Screen screen;
    screen.SetMode800x600();
    const Palette before = screen.Registers();
    const int rc = screen.SetPalette(table.data(), std::int16_t(c.first), std::int16_t(c.last));
    EXPECT_EQ(rc, c.loads ? 1 : 0) << c.first << ".." << c.last;
    for (int k = 0; k < 256; ++k) {
      const bool loaded = c.loads && k >= c.first && k <= c.last;
      EXPECT_EQ(screen.Registers()[std::size_t(k)], loaded ? table[0] : before[std::size_t(k)])
          << c.first << ".." << c.last << " register " << k;
    }
  }
}

}  // namespace
}  // namespace ifs
