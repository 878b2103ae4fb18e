// Accumulation and tone mapping: cells count their points and sum their
// palette colours exactly, in any order and from any number of writers;
// brightness follows the logarithm of the count with the gamma, hue the
// mean colour; supersampled cells are averaged; small renders come out
// the same for any number of threads and either kernel.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "drawing/palette.h"
#include "poster/density_estimate.h"
#include "poster/drawn_cells.h"
#include "poster/exposure.h"
#include "poster/render_accumulator.h"
#include "poster/render_image.h"
#include "poster/render_measure.h"
#include "poster/test_looks.h"
#include "poster/tone_map.h"
#include "state/code.h"

namespace ifs {
namespace {

// A 4 x 3 frame of unit cells over [0, 4) x (0, 3].
RenderFrame UnitFrame() {
  RenderFrame f;
  f.width = 4;
  f.height = 3;
  f.x0 = 0;
  f.y0 = 3;
  f.sx = f.sy = 1;
  return f;
}

struct Dot {
  double x, y;
  int colour;
};

PointBatch BatchOf(const std::vector<Dot>& dots) {
  PointBatch b;
  for (const Dot& d : dots) {
    b.x[b.size] = d.x;
    b.y[b.size] = d.y;
    b.colour[b.size] = std::uint8_t(d.colour);
    b.lane[b.size] = 0;
    ++b.size;
  }
  return b;
}

TEST(RenderAccumulatorTest, CountsPointsAndSumsTheirPaletteColours) {
  const Palette pal = BuildPalette();
  RenderAccumulator acc(4, 3);
  {
    RenderAccumulator::Writer w(acc, UnitFrame(), pal, 1 << 16);
    w.Take(BatchOf({{0.5, 2.5, 1}, {0.2, 2.9, 85}, {0.9, 2.1, 85}, {3.5, 0.5, 170}, {9, 9, 170}, {2.5, 1.5, 0}}));
    EXPECT_EQ(w.outside(), 1u);
  }
  const auto sum = [&](std::initializer_list<int> colours) {
    CellTotals t;
    for (int c : colours) {
      ++t.count;
      t.red += pal[std::size_t(c)].red;
      t.green += pal[std::size_t(c)].green;
      t.blue += pal[std::size_t(c)].blue;
    }
    return t;
  };
  EXPECT_EQ(acc.Totals(0, 0), sum({1, 85, 85}));
  EXPECT_EQ(acc.Totals(3, 2), sum({170}));
  EXPECT_EQ(acc.Totals(2, 1), CellTotals{});  // colour 0: an empty slot
  EXPECT_EQ(acc.MaxCount(), 3u);
}

// The writer bins four points at a time; every point, on a cell's edge or
// not, inside or out, lands where RenderFrame::CellOf puts it.
TEST(RenderAccumulatorTest, BinsEveryPointWhereCellOfPutsIt) {
  const Palette pal = BuildPalette();
  RenderFrame f;
  f.width = 37;
  f.height = 23;
  f.x0 = -1.3;
  f.y0 = 0.7;
  f.sx = 37 / 2.9;
  f.sy = 23 / 1.7;
  std::mt19937_64 gen(8);
  std::uniform_real_distribution<double> ux(-1.5, 1.8), uy(-1.2, 0.9);
  std::vector<Dot> dots;
  for (int k = 0; k < 20000; ++k) dots.push_back({ux(gen), uy(gen), int(1 + gen() % 254)});
  // Points on the edges of cells and of the frame, and just beside them.
  for (int i = -1; i <= 38; ++i) {
    for (int j = -1; j <= 24; ++j) {
      const double x = f.x0 + i / f.sx, y = f.y0 - j / f.sy;
      for (const double dx : {0.0, 1e-15, -1e-15})
        dots.push_back({x + dx, y - dx, 1 + ((i * 7 + j) % 254 + 254) % 254});
    }
  }
  std::vector<CellTotals> want(std::size_t(f.width) * f.height);
  std::uint64_t outside = 0;
  for (const Dot& d : dots) {
    const std::int64_t cell = f.CellOf(d.x, d.y);
    if (cell < 0) {
      ++outside;
      continue;
    }
    CellTotals& t = want[std::size_t(cell)];
    ++t.count;
    t.red += pal[std::size_t(d.colour)].red;
    t.green += pal[std::size_t(d.colour)].green;
    t.blue += pal[std::size_t(d.colour)].blue;
  }
  RenderAccumulator acc(f.width, f.height);
  {
    RenderAccumulator::Writer w(acc, f, pal, 1 << 12);
    for (std::size_t k = 0; k < dots.size(); k += PointBatch::kCapacity) {
      const std::size_t n = std::min<std::size_t>(PointBatch::kCapacity, dots.size() - k);
      w.Take(BatchOf(std::vector<Dot>(dots.begin() + std::ptrdiff_t(k), dots.begin() + std::ptrdiff_t(k + n))));
    }
    EXPECT_EQ(w.outside(), outside);
  }
  for (std::uint32_t y = 0; y < f.height; ++y) {
    for (std::uint32_t x = 0; x < f.width; ++x) {
      ASSERT_EQ(acc.Totals(x, y), want[std::size_t(y) * f.width + x]) << x << ", " << y;
    }
  }
}

// 40 batches of points spread over the unit frame and a little beyond it;
// `gaps`: some slots empty and some batches short, as the chains leave them.
std::vector<PointBatch> RandomBatches(std::uint64_t seed, bool gaps) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> ux(-0.1, 4.1), uy(-0.1, 3.1);
  std::vector<PointBatch> batches(40);
  for (PointBatch& b : batches) {
    for (int k = 0; k < PointBatch::kCapacity; ++k) {
      b.x[k] = ux(gen);
      b.y[k] = uy(gen);
      b.colour[k] = std::uint8_t(gaps && gen() % 8 == 0 ? 0 : 1 + gen() % 254);
    }
    b.size = PointBatch::kCapacity - (gaps ? int(gen() % 7) : 0);
  }
  return batches;
}

TEST(RenderAccumulatorTest, TheSameCellsWhateverTheOrderAndTheWriters) {
  const Palette pal = BuildPalette();
  const std::vector<PointBatch> batches = RandomBatches(3, false);
  RenderAccumulator one(4, 3), two(4, 3);
  {
    RenderAccumulator::Writer w(one, UnitFrame(), pal, 1 << 10);
    for (const PointBatch& b : batches) w.Take(b);
  }
  {
    auto feed = [&](std::size_t from, std::size_t step) {
      RenderAccumulator::Writer w(two, UnitFrame(), pal, 1 << 12);
      for (std::size_t k = batches.size() - 1 - from; k < batches.size(); k -= step) w.Take(batches[k]);
    };
    std::thread a(feed, 0, 2), b(feed, 1, 2);
    a.join();
    b.join();
  }
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(one.Totals(x, y), two.Totals(x, y)) << x << ", " << y;
  }
}

// A writer alone adds straight into the cells: the same totals as the
// buffered writers.
TEST(RenderAccumulatorTest, AWriterAloneGivesTheSameCells) {
  const Palette pal = BuildPalette();
  const std::vector<PointBatch> batches = RandomBatches(5, true);
  RenderAccumulator buffered(4, 3), alone(4, 3);
  std::uint64_t outside_buffered = 0, outside_alone = 0;
  {
    RenderAccumulator::Writer w(buffered, UnitFrame(), pal, 1 << 10);
    for (const PointBatch& b : batches) w.Take(b);
    w.Flush();
    outside_buffered = w.outside();
  }
  {
    RenderAccumulator::Writer w(alone, UnitFrame(), pal, 1 << 10, true);
    for (const PointBatch& b : batches) w.Take(b);
    w.Flush();
    outside_alone = w.outside();
  }
  EXPECT_EQ(outside_alone, outside_buffered);
  EXPECT_GT(outside_alone, 0u);
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) EXPECT_EQ(alone.Totals(x, y), buffered.Totals(x, y)) << x << ", " << y;
  }
}

// 70 million points of colour 170 (red 63) in one cell: the red sum passes
// 2^32, for a writer with band buffers and for one alone, adding straight
// into the cells.
TEST(RenderAccumulatorTest, SumsPastThirtyTwoBitsAreExact) {
  const Palette pal = BuildPalette();
  const PointBatch b = BatchOf(std::vector<Dot>(PointBatch::kCapacity, Dot{1.5, 1.5, 170}));
  constexpr std::uint64_t kBatches = 136719;  // x 512 = 70,000,128 points
  for (const bool alone : {false, true}) {
    RenderAccumulator acc(4, 3);
    {
      RenderAccumulator::Writer w(acc, UnitFrame(), pal, 1 << 16, alone);
      for (std::uint64_t k = 0; k < kBatches; ++k) w.Take(b);
    }
    const std::uint64_t n = kBatches * PointBatch::kCapacity;
    const CellTotals t = acc.Totals(1, 1);
    EXPECT_EQ(t.count, n) << "alone " << alone;
    EXPECT_EQ(t.red, n * pal[170].red) << "alone " << alone;
    EXPECT_GT(t.red, std::uint64_t{1} << 32) << "alone " << alone;
    EXPECT_EQ(t.green, n * pal[170].green) << "alone " << alone;
    EXPECT_EQ(t.blue, n * pal[170].blue) << "alone " << alone;
    EXPECT_EQ(acc.MaxCount(), n) << "alone " << alone;
  }
}

// Cells filled with the given (count, colour) pairs, one colour per cell.
struct Filled {
  std::uint32_t x, y;
  int points;
  int colour;
};

std::unique_ptr<RenderAccumulator> Fill(std::uint32_t w, std::uint32_t h, const std::vector<Filled>& cells) {
  auto acc = std::make_unique<RenderAccumulator>(w, h);
  RenderFrame f;
  f.width = w;
  f.height = h;
  f.x0 = 0;
  f.y0 = h;
  RenderAccumulator::Writer writer(*acc, f, BuildPalette(), 1 << 16);
  std::vector<Dot> dots;
  for (const Filled& c : cells) {
    for (int k = 0; k < c.points; ++k) dots.push_back({c.x + 0.5, h - c.y - 0.5, c.colour});
  }
  for (std::size_t k = 0; k < dots.size(); k += PointBatch::kCapacity) {
    const std::size_t n = std::min<std::size_t>(PointBatch::kCapacity, dots.size() - k);
    writer.Take(BatchOf(std::vector<Dot>(dots.begin() + std::ptrdiff_t(k), dots.begin() + std::ptrdiff_t(k + n))));
  }
  return acc;
}

TEST(ToneMapTest, BrightnessIsTheLogOfTheCountWithTheGamma) {
  const auto acc = Fill(2, 1, {{0, 0, 99, 1}, {1, 0, 1, 1}});
  struct Case {
    double gamma;
    std::uint64_t count;
    double want;
  };
  for (const Case c :
       {Case{2.2, 0, 0}, Case{2.2, 99, 1}, Case{2.2, 1, std::pow(std::log(2.0) / std::log(100.0), 1 / 2.2)},
        Case{1.0, 9, std::log(10.0) / std::log(100.0)}, Case{1.0, 1000, std::log(1001.0) / std::log(100.0)},
        Case{0.5, 1, std::pow(std::log(2.0) / std::log(100.0), 2.0)}}) {
    const ToneMap map(*acc, ToneLook(1, c.gamma, 8), acc->MaxCount());
    EXPECT_NEAR(map.Brightness(c.count), c.want, 1e-12) << c.gamma << ", " << c.count;
  }
}

TEST(ExposureTest, ACoreHoldingNearlyEveryPointIsSaturatedAndTheRestLit) {
  // One cell holds nearly every point, nine hold two each: exposed by the
  // densest cell, the nine would show at a fifth of full brightness.
  std::vector<Filled> burst = {{0, 0, 100000, 1}};
  for (std::uint32_t k = 1; k < 10; ++k) burst.push_back({k % 5, k / 5, 2, 1});
  const auto core = Fill(5, 2, burst);
  EXPECT_EQ(MedianLitCount(*core), 2);
  const double full = OwnExposure(double(core->MaxCount()), MedianLitCount(*core), 2.2);
  EXPECT_LT(full, 1000);
  const ToneMap map(*core, ToneLook(1, 2.2, 8), core->MaxCount(), {.full_count = full});
  EXPECT_NEAR(map.Brightness(2), kMedianBrightness, 1e-9);
  EXPECT_EQ(map.Brightness(100000), 1);
  // A picture whose points are spread keeps its densest cell's count.
  std::vector<Filled> spread;
  for (std::uint32_t k = 0; k < 10; ++k) spread.push_back({k % 5, k / 5, int(50 + k), 1});
  const auto even = Fill(5, 2, spread);
  EXPECT_EQ(MedianLitCount(*even), 54);
  EXPECT_EQ(OwnExposure(59, 54, 2.2), 59);
  EXPECT_EQ(OwnExposure(59, 0, 2.2), 59);  // nothing lit
  // An estimate that leaves every cell as it is has the same median, to a thousandth.
  const DensityEstimate estimate(*core, 1, 1);
  EXPECT_NEAR(MedianLitCount(estimate), 2, 2e-3);
}

TEST(ToneMapTest, HueIsTheMeanColourAtTheBrightnessOfTheDensity) {
  const Palette pal = BuildPalette();
  // Cell 0: 1 point of colour 1 and 1 of colour 85; cell 1: 4 of colour 170.
  auto acc = std::make_unique<RenderAccumulator>(2, 1);
  {
    RenderFrame f;
    f.width = 2;
    f.height = 1;
    f.x0 = 0;
    f.y0 = 1;
    RenderAccumulator::Writer w(*acc, f, pal, 1 << 16);
    w.Take(
        BatchOf({{0.5, 0.5, 1}, {0.5, 0.5, 85}, {1.5, 0.5, 170}, {1.5, 0.5, 170}, {1.5, 0.5, 170}, {1.5, 0.5, 170}}));
  }
  const ToneMap map(*acc, ToneLook(1, 2.2, 8), acc->MaxCount());
  const double r = pal[1].red + pal[85].red, g = pal[1].green + pal[85].green, b = pal[1].blue + pal[85].blue;
  const double top = std::max({r, g, b});
  const double bright = map.Brightness(2);
  const std::array<double, 3> p0 = map.Pixel(0, 0);
  EXPECT_NEAR(p0[0], r / top * bright, 1e-12);
  EXPECT_NEAR(p0[1], g / top * bright, 1e-12);
  EXPECT_NEAR(p0[2], b / top * bright, 1e-12);
  const std::array<double, 3> p1 = map.Pixel(1, 0);  // the densest cell: full brightness
  EXPECT_DOUBLE_EQ(p1[0], 1.0);
  EXPECT_NEAR(p1[1], double(pal[170].green) / pal[170].red, 1e-12);
  EXPECT_NEAR(p1[2], double(pal[170].blue) / pal[170].red, 1e-12);

  std::uint8_t row8[6], row16[12];
  map.FillRow(0, row8);
  EXPECT_EQ(row8[3], 255);
  EXPECT_EQ(row8[4], std::uint8_t(std::nearbyint(255 * p1[1])));
  EXPECT_EQ(row8[0], std::uint8_t(std::nearbyint(255 * p0[0])));
  const ToneMap deep(*acc, ToneLook(1, 2.2, 16), acc->MaxCount());
  deep.FillRow(0, row16);
  EXPECT_EQ(row16[6], 0xff);  // 65535, most significant byte first
  EXPECT_EQ(row16[7], 0xff);
  const auto g16 = std::uint32_t(std::nearbyint(65535 * p1[1]));
  EXPECT_EQ(row16[8], g16 >> 8);
  EXPECT_EQ(row16[9], g16 & 0xff);
}

TEST(ToneMapTest, SupersampledCellsAreToneMappedThenAveraged) {
  // One 2 x 2 pixel of cells: two empty, one with 1 point, one with 8.
  const auto acc = Fill(2, 2, {{0, 0, 1, 43}, {1, 1, 8, 43}});
  const ToneMap cells(*acc, ToneLook(1, 2.2, 8), acc->MaxCount());
  const ToneMap pixels(*acc, ToneLook(2, 2.2, 8), acc->MaxCount());
  EXPECT_EQ(pixels.width(), 1u);
  EXPECT_EQ(pixels.height(), 1u);
  const auto a = cells.Pixel(0, 0), b = cells.Pixel(1, 1), p = pixels.Pixel(0, 0);
  for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(p[std::size_t(ch)], (a[std::size_t(ch)] + b[std::size_t(ch)]) / 4, 1e-12);
  EXPECT_EQ(cells.Pixel(1, 0), (std::array<double, 3>{0, 0, 0}));
}

TEST(ToneMapTest, AnEmptyImageIsBlack) {
  RenderAccumulator acc(3, 2);
  const ToneMap map(acc, ToneLook(1, 2.2, 8), acc.MaxCount());
  std::uint8_t row[9];
  map.FillRow(1, row);
  EXPECT_TRUE(std::all_of(std::begin(row), std::end(row), [](std::uint8_t v) { return v == 0; }));
}

// FillRows, which works out each cell's totals once, gives FillRow's
// samples in every look: one cell a pixel or several, 8 or 16 bits, over a
// background or transparent, by run or by map colouring, from the exact
// totals (repeated, and a few sharing a slot of its table) or an estimate;
// on the dragon.
TEST(ToneMapTest, RowsTogetherAreTheRowsOneByOne) {
  const auto coef = *CoefficientsOf("aRHRRMMHHRHWM");
  const OrbitMeasurement m = MeasureOrbit(coef, Random(11));
  const OrbitBox box{m.xmin, m.xmax, m.ymin, m.ymax};
  struct Case {
    const char* name;
    int supersample, depth;
    bool transparent, by_map, grey;
    double estimator;
  };
  const Case cases[] = {
      {"one cell a pixel", 1, 8, false, false, false, 0}, {"16 bits", 1, 16, false, false, false, 0},
      {"transparent", 1, 8, true, false, false, 0},       {"by map", 1, 8, false, true, false, 0},
      {"over grey", 1, 8, false, false, true, 0},         {"supersampled", 2, 8, false, false, false, 0},
      {"estimated", 1, 8, false, false, false, 2},
  };
  for (const Case& c : cases) {
    PictureLook look = PlainLook(160, 120, 60000, 11);
    look.supersample = c.supersample;
    look.depth = c.depth;
    look.background.transparent = c.transparent;
    look.map_colouring = c.by_map;
    look.estimator = c.estimator;
    if (c.grey) look.background.colour = {0.25, 0.25, 0.25};
    const std::optional<DrawnCells> drawn = DrawCells(look, coef, box, DrawSettings{});
    ASSERT_TRUE(drawn) << c.name;
    const std::unique_ptr<ToneMap> map = ToneCells(look, *drawn);
    const std::size_t row = std::size_t(map->width()) * std::size_t(map->channels()) * (c.depth == 16 ? 2 : 1);
    std::vector<std::uint8_t> one_by_one(row * map->height()), together(row * map->height() + 1, 7);
    for (std::uint32_t y = 0; y < map->height(); ++y) map->FillRow(y, &one_by_one[y * row]);
    map->FillRows(0, map->height(), together.data());
    EXPECT_EQ(together.back(), 7) << c.name << ": past the rows";
    together.pop_back();
    EXPECT_EQ(together, one_by_one) << c.name;
    std::vector<std::uint8_t> middle(row * 10);
    map->FillRows(50, 10, middle.data());
    EXPECT_TRUE(std::equal(middle.begin(), middle.end(), one_by_one.begin() + std::ptrdiff_t(50 * row))) << c.name;
    EXPECT_GT(std::count_if(one_by_one.begin(), one_by_one.end(), [](std::uint8_t v) { return v != 0; }), 1000)
        << c.name << ": lit";
  }
}

// A small render: every point is in the cells (or counted outside), the
// picture is centred, and neither the threads nor the kernel change a cell.
TEST(RenderImageTest, SmallRendersAreTheSameForAnyThreadsAndEitherKernel) {
  const auto coef = *CoefficientsOf("aOUKYRJTHQNNX");
  const OrbitMeasurement m = MeasureOrbit(coef, Random(11));
  const OrbitBox box{m.xmin, m.xmax, m.ymin, m.ymax};
  const PictureLook r = PlainLook(96, 64, 300000, 11);
  auto render = [&](unsigned threads, ChainKernel kernel) {
    return RenderImage(r, coef, box, {.threads = threads, .kernel = kernel});
  };
  const RenderedImage one = render(1, ChainKernel::kAuto);
  std::uint64_t total = 0;
  std::uint32_t xl = r.width, xh = 0, yl = r.height, yh = 0;
  for (std::uint32_t y = 0; y < r.height; ++y) {
    for (std::uint32_t x = 0; x < r.width; ++x) {
      const std::uint64_t n = one.cells->Totals(x, y).count;
      total += n;
      if (n > 0) {
        xl = std::min(xl, x), xh = std::max(xh, x);
        yl = std::min(yl, y), yh = std::max(yh, y);
      }
    }
  }
  EXPECT_EQ(total + one.outside, r.points);
  EXPECT_LT(one.outside, r.points / 1000);
  // The box of the orbit fills one side of the frame less its margins and
  // is centred; the lit cells lie within it and span most of it.
  const RenderFrame& f = one.frame;
  const double bx0 = (box.xmin - f.x0) * f.sx, bx1 = (box.xmax - f.x0) * f.sx;
  const double by0 = (f.y0 - box.ymax) * f.sy, by1 = (f.y0 - box.ymin) * f.sy;
  EXPECT_NEAR(std::max((bx1 - bx0) / r.width, (by1 - by0) / r.height), 1 / (1 + 2 * double(kFrameMargin)), 1e-9);
  EXPECT_NEAR((bx0 + bx1) / 2, r.width / 2.0, 1e-9);
  EXPECT_NEAR((by0 + by1) / 2, r.height / 2.0, 1e-9);
  EXPECT_GE(xl, std::floor(bx0) - 1);
  EXPECT_LE(xh, std::floor(bx1) + 1);
  EXPECT_GE(yl, std::floor(by0) - 1);
  EXPECT_LE(yh, std::floor(by1) + 1);
  EXPECT_GT(xh - xl + 1, (bx1 - bx0) / 2);
  EXPECT_GT(yh - yl + 1, (by1 - by0) / 2);

  for (const auto& [threads, kernel] : {std::pair{4u, ChainKernel::kAuto}, std::pair{3u, ChainKernel::kEngine}}) {
    const RenderedImage other = render(threads, kernel);
    EXPECT_EQ(other.outside, one.outside);
    for (std::uint32_t y = 0; y < r.height; ++y) {
      for (std::uint32_t x = 0; x < r.width; ++x) {
        ASSERT_EQ(other.cells->Totals(x, y), one.cells->Totals(x, y)) << x << ", " << y << ", threads " << threads;
      }
    }
  }
}

// A render asked to stop ends on every thread and says it was stopped.
TEST(RenderImageTest, ACancelledRenderEndsAndSaysSo) {
  const auto coef = *CoefficientsOf("aOUKYRJTHQNNX");
  const OrbitMeasurement m = MeasureOrbit(coef, Random(11));
  std::atomic<bool> cancel{false};
  const PictureLook r = PlainLook(96, 64, std::uint64_t{1} << 40, 11);  // hours of work
  const RenderedImage image = RenderImage(r, coef, {m.xmin, m.xmax, m.ymin, m.ymax}, {.threads = 3, .cancel = &cancel},
                                          0, {}, [&](std::uint64_t done) {
                                            if (done > 0) cancel.store(true);
                                          });
  EXPECT_TRUE(image.cancelled);
  EXPECT_LT(image.counts.iterations, r.points / 1000);
}

}  // namespace
}  // namespace ifs
