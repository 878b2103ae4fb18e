// The poster's colours and smoothing: palettes (named, and read from a
// flame palette file), the density estimate (normalised, shrinking with the
// count, the same whatever the threads), the tone options (vibrancy,
// absolute brightness, background, transparency), every pixel's samples
// (the empty ones copied) and the genome's text.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "drawing/palette.h"
#include "poster/density_estimate.h"
#include "poster/flame_genome.h"
#include "poster/poster_palette.h"
#include "poster/render_accumulator.h"
#include "poster/test_looks.h"
#include "poster/tone_map.h"
#include "state/code.h"
#include "test_support.h"

namespace ifs {
namespace {

using testing::TempDir;

// An accumulator of w x h unit cells with `count` points of palette entry
// `entry` in each listed cell (x, y, count, entry).
struct Fill {
  std::uint32_t x, y;
  int count, entry;
};
std::unique_ptr<RenderAccumulator> Cells(std::uint32_t w, std::uint32_t h, const std::vector<Fill>& fills,
                                         const Palette& palette) {
  auto acc = std::make_unique<RenderAccumulator>(w, h);
  RenderFrame f;
  f.width = w;
  f.height = h;
  f.x0 = 0;
  f.y0 = h;
  RenderAccumulator::Writer writer(*acc, f, palette, 1 << 16);
  PointBatch b;
  auto flush = [&] {
    writer.Take(b);
    b.size = 0;
  };
  for (const Fill& c : fills) {
    for (int k = 0; k < c.count; ++k) {
      b.x[b.size] = c.x + 0.5;
      b.y[b.size] = h - c.y - 0.5;
      b.colour[b.size] = std::uint8_t(c.entry);
      b.shade[b.size] = 0;
      b.lane[b.size] = 0;
      if (++b.size == PointBatch::kCapacity) flush();
    }
  }
  flush();
  return acc;
}

TEST(PosterPaletteTest, NamedPalettesAreDistinctGradients) {
  std::set<std::vector<int>> seen;
  for (const std::string& name : PaletteNames()) {
    const auto p = NamedPalette(name, true);
    ASSERT_TRUE(p) << name;
    std::vector<int> flat;
    int jumps = 0;
    for (std::size_t k = 0; k < 256; ++k) {
      const PaletteEntry& e = p->entries[k];
      flat.insert(flat.end(), {e.red, e.green, e.blue});
      if (k > 0) {
        const PaletteEntry& d = p->entries[k - 1];
        jumps = std::max({jumps, std::abs(e.red - d.red), std::abs(e.green - d.green), std::abs(e.blue - d.blue)});
      }
    }
    EXPECT_LE(jumps, 12) << name << ": a gradient has no steps";
    // Neither end is black or white in the map colouring.
    for (const PaletteEntry& e : {p->entries[0], p->entries[255]}) {
      EXPECT_GT(e.red + e.green + e.blue, 40) << name;
      EXPECT_LT(e.red + e.green + e.blue, 3 * 250) << name;
    }
    EXPECT_TRUE(seen.insert(flat).second) << name;
  }
  EXPECT_FALSE(NamedPalette("no such palette", true));
  // The run colouring keeps the search's own palette, 6-bit.
  const auto search = NamedPalette(kSearchPaletteName, false);
  ASSERT_TRUE(search);
  EXPECT_EQ(search->entries, BuildPalette());
  EXPECT_EQ(search->full, 63);
}

// A small palette file: two palettes in the flame palette file's form.
std::string PaletteEntries(int red) {
  std::string data;
  for (int k = 0; k < 256; ++k) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "00%02x%02X%02x", red, k, 255 - k);
    data += hex;
    if (k % 8 == 7) data += "\n";
  }
  return data;
}

TEST(PosterPaletteTest, ReadsAPaletteOfAPaletteFileByNumber) {
  TempDir dir;
  {
    std::ofstream(dir / "p.xml") << "<palettes>\n<palette number=\"0\" name=\"first\" data=\"" << PaletteEntries(10)
                                 << "\"/>\n<palette number=\"7\" name=\"seventh\" data=\"" << PaletteEntries(200)
                                 << "\"/>\n</palettes>\n";
  }
  std::string error;
  const auto p = ReadPaletteFile(dir / "p.xml", 7, error);
  ASSERT_TRUE(p) << error;
  EXPECT_EQ(p->name, "seventh");
  EXPECT_EQ(p->full, 255);
  for (int k : {0, 1, 100, 255}) {
    EXPECT_EQ(p->entries[std::size_t(k)], (PaletteEntry{200, std::uint8_t(k), std::uint8_t(255 - k)})) << k;
  }

  struct Bad {
    const char* what;
    std::string text;  // the file's text; empty: no file at all
    long number;
    const char* says;
  };
  const Bad bads[] = {
      {"no file", "", 0, "cannot read"},
      {"not XML", "<palettes><palette number=\"0\" data=\"00", 0, "not a palette file"},
      {"no such number", "<palettes><palette number=\"1\" data=\"" + PaletteEntries(1) + "\"/></palettes>", 2,
       "no palette number 2"},
      {"short palette", "<palettes><palette number=\"3\" data=\"00ff00ff\"/></palettes>", 3, "not 256 entries"},
      {"not hex", "<palettes><palette number=\"3\" data=\"00gg00ff\"/></palettes>", 3, "not hex"},
  };
  for (const Bad& b : bads) {
    const auto path = dir / (std::string(b.what) + ".xml");
    if (!b.text.empty()) std::ofstream(path) << b.text;
    std::string why;
    EXPECT_FALSE(ReadPaletteFile(path, b.number, why)) << b.what;
    EXPECT_NE(why.find(b.says), std::string::npos) << b.what << ": " << why;
  }
}

// What is not a regular file is refused before a byte is read (a FIFO
// would wait for a writer for ever), and so is a file larger than any
// palette file; one long attribute is read in one pass, and a stop ends
// the reading.
TEST(PosterPaletteTest, RefusesWhatIsNotAPaletteFileBeforeReadingIt) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  std::ofstream(dir / "huge.xml") << "<palettes>";
  std::filesystem::resize_file(dir / "huge.xml", kMaxPaletteFileBytes + 1);  // sparse: no disk used
  struct Refused {
    std::filesystem::path path;
    const char* says;
  };
  for (const Refused& r : {Refused{dir / "fifo", "is a FIFO"}, Refused{dir / "folder", "is a folder"},
                           Refused{"/dev/null", "is a device"}, Refused{dir / "huge.xml", "larger than any"}}) {
    std::string why;
    EXPECT_FALSE(ReadPaletteFile(r.path, 0, why)) << r.path;
    EXPECT_NE(why.find(r.says), std::string::npos) << r.path << ": " << why;
  }

  // A palette after one whose data runs to 12 MiB.
  {
    std::ofstream out(dir / "long.xml");
    out << "<palettes><palette number=\"1\" data=\"" << std::string(std::size_t{12} << 20, 'f') << "\"/>\n"
        << "<palette number=\"2\" data=\"" << PaletteEntries(9) << "\"/></palettes>\n";
  }
  std::string why;
  const auto p = ReadPaletteFile(dir / "long.xml", 2, why);
  ASSERT_TRUE(p) << why;
  EXPECT_EQ(p->entries[3], (PaletteEntry{9, 3, 252}));
  EXPECT_FALSE(ReadPaletteFile(dir / "long.xml", 1, why));
  EXPECT_NE(why.find("more hex digits"), std::string::npos) << why;

  const std::atomic<bool> stop{true};
  EXPECT_FALSE(ReadPaletteFile(dir / "long.xml", 2, why, &stop));
  EXPECT_EQ(why, "interrupted");
}

TEST(PosterPaletteTest, ReadsDebiansFlamePaletteFile) {
  const char* path = "/usr/share/flam3/flam3-palettes.xml";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
  std::string error;
  const auto p = ReadPaletteFile(path, 0, error);
  ASSERT_TRUE(p) << error;
  EXPECT_EQ(p->name, "south-sea-bather");
  EXPECT_EQ(p->entries[0], (PaletteEntry{0xb9, 0xea, 0xeb}));
  EXPECT_TRUE(ReadPaletteFile(path, 700, error)) << error;
}

// The kernel keeps what it spreads: a lone cell's count and colours all
// land in the cells around it (away from the edges), centred on it; a cell
// whose radius is down to one cell keeps its points.
TEST(DensityEstimateTest, SpreadsALoneCellAndKeepsItsTotals) {
  const Palette pal = BuildPalette();
  struct Case {
    int count;
    double radius;
  };
  for (const Case c : {Case{1, 6}, Case{5, 6}, Case{40, 9}, Case{1, 1}, Case{400, 4}}) {
    const auto acc = Cells(31, 31, {{15, 15, c.count, 85}}, pal);
    const DensityEstimate est(*acc, c.radius, 2);
    double count = 0, red = 0, reach = 0, mx = 0, my = 0;
    for (std::uint32_t y = 0; y < 31; ++y) {
      for (std::uint32_t x = 0; x < 31; ++x) {
        const auto& e = est.At(x, y);
        count += e.count;
        red += e.red;
        mx += e.count * x;
        my += e.count * y;
        if (e.count > 0) reach = std::max(reach, std::hypot(double(x) - 15, double(y) - 15));
      }
    }
    const double h = DensityEstimate::KernelRadius(c.radius, std::uint64_t(c.count));
    EXPECT_NEAR(h, std::max(1.0, c.radius * std::pow(c.count, -0.4)), 0.02 * h) << c.count;
    EXPECT_NEAR(count, c.count, 1e-4 * c.count) << c.count;
    EXPECT_NEAR(red, c.count * pal[85].red, 1e-4 * c.count * pal[85].red) << c.count;
    EXPECT_NEAR(mx / count, 15, 1e-4);
    EXPECT_NEAR(my / count, 15, 1e-4);
    EXPECT_LT(reach, h) << c.count;
    if (h == 1) {
      EXPECT_EQ(est.At(15, 15).count, float(c.count)) << "a dense cell keeps its points";
    } else {
      EXPECT_GE(reach, h - 1.5) << c.count;
    }
  }
}

TEST(DensityEstimateTest, TheSameEstimateWhateverTheThreads) {
  const Palette pal = BuildPalette();
  std::mt19937 gen(3);
  std::vector<Fill> fills;
  for (int k = 0; k < 3000; ++k) {
    fills.push_back({std::uint32_t(gen() % 700), std::uint32_t(gen() % 90), int(1 + gen() % 30), int(1 + gen() % 254)});
  }
  const auto acc = Cells(700, 90, fills, pal);
  const DensityEstimate one(*acc, 12, 1);
  for (unsigned threads : {2u, 5u, 16u}) {
    const DensityEstimate many(*acc, 12, threads);
    for (std::uint32_t y = 0; y < 90; ++y) {
      for (std::uint32_t x = 0; x < 700; ++x) {
        const auto &a = one.At(x, y), &b = many.At(x, y);
        ASSERT_TRUE(a.count == b.count && a.red == b.red && a.green == b.green && a.blue == b.blue)
            << threads << " threads, cell " << x << ", " << y;
      }
    }
    EXPECT_EQ(one.MaxCount(), many.MaxCount());
  }
}

// Asked to stop, the estimate spreads nothing more: set before it starts,
// not a cell is filled.
TEST(DensityEstimateTest, AStopEndsTheSpreading) {
  const Palette pal = BuildPalette();
  std::vector<Fill> fills;
  for (std::uint32_t k = 0; k < 600; ++k) fills.push_back({k % 600, k % 80, 1, 7});
  const auto acc = Cells(600, 80, fills, pal);
  const std::atomic<bool> stop{true};
  const DensityEstimate est(*acc, 20, 4, &stop);
  EXPECT_EQ(est.MaxCount(), 0);
}

// One cell of 2 points of colour 1 and 1 of colour 85 in a 2 x 1 frame
// whose other cell holds 8 of colour 170.
std::unique_ptr<RenderAccumulator> TwoCells(const Palette& pal) {
  return Cells(2, 1, {{0, 0, 2, 1}, {0, 0, 1, 85}, {1, 0, 8, 170}}, pal);
}

TEST(ToneMapTest, VibrancyZeroGammaCorrectsEachChannelAlone) {
  const Palette pal = BuildPalette();
  const auto acc = TwoCells(pal);
  PictureLook o = ToneLook(1, 2.0, 8);
  o.vibrancy = 0;
  const ToneMap map(*acc, o, 8);
  const double r = 2 * pal[1].red + pal[85].red, g = 2 * pal[1].green + pal[85].green,
               b = 2 * pal[1].blue + pal[85].blue;
  const double top = std::max({r, g, b});
  const double level = std::log(4.0) / std::log(9.0);
  const auto p = map.Pixel(0, 0);
  EXPECT_NEAR(p[0], std::sqrt(level * r / top), 1e-12);
  EXPECT_NEAR(p[1], std::sqrt(level * g / top), 1e-12);
  EXPECT_NEAR(p[2], std::sqrt(level * b / top), 1e-12);
  // Half way: the mean of both.
  o.vibrancy = 0.5;
  const ToneMap half(*acc, o, 8);
  EXPECT_NEAR(half.Pixel(0, 0)[1], 0.5 * std::sqrt(level * g / top) + 0.5 * std::sqrt(level) * g / top, 1e-12);
}

TEST(ToneMapTest, AbsoluteBrightnessAndTheMapColouringsMeanHue) {
  PosterPalette pal = *NamedPalette("ocean", true);
  const auto acc = TwoCells(pal.entries);
  PictureLook o = ToneLook(1, 1.0, 8);
  o.brightness = 4;
  o.map_colouring = true;
  o.palette.full = 255;
  const ToneScale scale{.cells_per_point = 0.01};  // each point a hundredth of its cell's share at a uniform density
  const ToneMap map(*acc, o, 8, scale);
  const double alpha = std::min(1.0, 4 * 268.0 / 256 * std::log1p(3 * 0.01));
  // The mean colour, lifted where its brightest channel is below kLeastHue.
  const double mean[3] = {(2.0 * pal.entries[1].red + pal.entries[85].red) / (3 * 255),
                          (2.0 * pal.entries[1].green + pal.entries[85].green) / (3 * 255),
                          (2.0 * pal.entries[1].blue + pal.entries[85].blue) / (3 * 255)};
  const double brightest = std::max({mean[0], mean[1], mean[2]});
  const double red = mean[0] * std::max(1.0, kLeastHue / brightest);
  EXPECT_NEAR(map.Brightness(3), alpha, 1e-12);
  EXPECT_NEAR(map.Pixel(0, 0)[0], alpha * red, 1e-12);
  o.brightness = 1000;  // saturates: alpha 1, the palette's mean colour itself
  const ToneMap bright(*acc, o, 8, scale);
  EXPECT_NEAR(bright.Pixel(0, 0)[0], red, 1e-12);
}

TEST(ToneMapTest, TheMapColouringLiftsADarkHueAndKeepsABrightOne) {
  // A palette whose entry 1 is a dark red and entry 2 a bright orange.
  Palette pal{};
  pal[1] = {40, 0, 0};
  pal[2] = {255, 128, 0};
  const auto acc = Cells(2, 1, {{0, 0, 4, 1}, {1, 0, 4, 2}}, pal);
  PictureLook o = ToneLook(1, 1.0, 8);
  o.map_colouring = true;
  o.palette.full = 255;
  const ToneMap map(*acc, o, 4);
  // Full brightness: the dark red at kLeastHue, its hue kept; the orange as it is.
  const auto dark = map.Pixel(0, 0), bright = map.Pixel(1, 0);
  EXPECT_NEAR(dark[0], kLeastHue, 1e-12);
  EXPECT_EQ(dark[1], 0);
  EXPECT_NEAR(bright[0], 1, 1e-12);
  EXPECT_NEAR(bright[1], 128.0 / 255, 1e-12);
}

TEST(ToneMapTest, BackgroundShowsWhereTheDensityFallsAndTransparencyKeepsIt) {
  const Palette pal = BuildPalette();
  const auto acc = Cells(2, 2, {{0, 0, 1, 170}, {1, 1, 50, 170}}, pal);
  PictureLook o = ToneLook(2, 2.2, 8);
  o.background.colour = {0.2, 0.4, 0.6};
  const ToneMap over(*acc, o, 50);
  const ToneMap black(*acc, ToneLook(2, 2.2, 8), 50);
  const double alpha = (black.Brightness(1) + black.Brightness(50)) / 4;
  const auto p = over.Pixel(0, 0), q = black.Pixel(0, 0);
  for (int ch = 0; ch < 3; ++ch) {
    EXPECT_NEAR(p[std::size_t(ch)], q[std::size_t(ch)] + (1 - alpha) * o.background.colour[std::size_t(ch)], 1e-12);
  }
  PictureLook t = ToneLook(2, 2.2, 8);
  t.background.transparent = true;
  const ToneMap clear(*acc, t, 50);
  EXPECT_EQ(clear.channels(), 4);
  const auto a = clear.PixelWithAlpha(0, 0);
  EXPECT_NEAR(a[3], alpha, 1e-12);
  for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(a[std::size_t(ch)], q[std::size_t(ch)] / alpha, 1e-12);
  std::uint8_t row[4];
  const auto empty = Cells(2, 2, {}, pal);
  ToneMap(*empty, t, 0).FillRow(0, row);
  EXPECT_EQ(std::vector<int>(row, row + 4), (std::vector<int>{0, 0, 0, 0}));
}

// A row's samples are every pixel's colour (and alpha), rounded, whether
// its cells are empty (a pixel made once, then copied) or not: at both
// depths, over black, a background and transparent, with and without
// supersampling, from the cells and from their estimate.
TEST(ToneMapTest, EveryPixelsSamplesAreItsColourEmptyOrNot) {
  const Palette pal = BuildPalette();
  const auto acc = Cells(8, 6, {{0, 0, 1, 170}, {3, 2, 40, 85}, {4, 2, 7, 1}, {7, 5, 3, 200}}, pal);
  const DensityEstimate estimate(*acc, 2.5, 1);
  for (const int depth : {8, 16}) {
    for (const int k : {1, 2}) {
      for (const int look : {0, 1, 2}) {  // black, a background, transparent
        PictureLook o = ToneLook(k, 2.2, depth);
        if (look == 1) o.background.colour = {0.2, 0.4, 0.6};
        o.background.transparent = look == 2;
        for (const bool estimated : {false, true}) {
          const ToneMap map = estimated ? ToneMap(estimate, o) : ToneMap(*acc, o, 40);
          const int channels = map.channels(), bytes = depth / 8;
          std::vector<std::uint8_t> row(std::size_t(map.width() * channels * bytes));
          for (std::uint32_t y = 0; y < map.height(); ++y) {
            map.FillRow(y, row.data());
            for (std::uint32_t x = 0; x < map.width(); ++x) {
              const std::array<double, 4> c = map.PixelWithAlpha(x, y);
              for (int ch = 0; ch < channels; ++ch) {
                const auto v = std::uint32_t(
                    std::nearbyint(std::clamp(c[std::size_t(ch)], 0.0, 1.0) * (depth == 16 ? 65535 : 255)));
                const std::uint8_t* at = &row[std::size_t((x * channels + ch) * bytes)];
                const std::uint32_t got = depth == 16 ? std::uint32_t(at[0]) << 8 | at[1] : at[0];
                ASSERT_EQ(got, v) << "depth " << depth << ", " << k << " x " << k << ", look " << look
                                  << (estimated ? ", estimated" : "") << ", pixel " << x << "," << y << ", channel "
                                  << ch;
              }
            }
          }
        }
      }
    }
  }
}

TEST(FlameGenomeTest, OneLineFlameTagSelfClosedXformsEscapedAttributes) {
  EXPECT_EQ(XmlEscaped("a<b & \"c\" 'd'>"), "a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;");
  FlameGenome g;
  g.code = "aRHRRMMHHRHWM";
  g.coef = {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, -1, -0.5, 0, 0.25, 1.2, -1.2};
  g.p1 = 0.25;
  g.frame.width = 40;
  g.frame.height = 30;
  g.frame.x0 = -2;
  g.frame.y0 = 1;
  g.frame.sx = g.frame.sy = 10;
  g.look.palette = *NamedPalette("dusk", true);
  const std::string xml = FlameXml(g);
  const auto first_line = xml.substr(0, xml.find('\n'));
  EXPECT_EQ(first_line.rfind("<flame name=\"aRHRRMMHHRHWM\" size=\"40 30\" center=\"0 0.5\" scale=\"10\"", 0), 0u)
      << first_line;
  EXPECT_EQ(first_line.back(), '>');
  // x' = a x + b y + c, y' = d x + e y + f, y turned: a -d -b e c -f.
  EXPECT_NE(xml.find("<xform weight=\"0.25\" color=\"0\" color_speed=\"0.5\" symmetry=\"0\" linear=\"1\" "
                     "coefs=\"0.1 -0.3 -0.2 0.4 0.5 -0.6\"/>\n"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<xform weight=\"0.75\" color=\"1\" color_speed=\"0.5\" symmetry=\"0\" linear=\"1\" "
                     "coefs=\"-1 0 0.5 0.25 1.2 1.2\"/>\n"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<palette count=\"256\" format=\"RGB\">\n"), std::string::npos);
  EXPECT_EQ(xml.substr(xml.size() - 9), "</flame>\n");
  const auto hex_begin = xml.find("RGB\">\n") + 6, hex_end = xml.find("  </palette>");
  std::string hex;
  for (char c : xml.substr(hex_begin, hex_end - hex_begin)) {
    if (!std::isspace(static_cast<unsigned char>(c))) hex += c;
  }
  EXPECT_EQ(hex.size(), 256u * 6);
  EXPECT_TRUE(std::none_of(hex.begin(), hex.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); }));
}

TEST(FlameGenomeTest, ACodesCoefficientsAreWrittenAsTheGridsDecimals) {
  FlameGenome g;
  g.code = "aKPPNPKNWDKCI";
  g.coef = *CoefficientsOf(g.code);  // k x the single-precision tenth: -0.20000000298023224 for -0.2
  g.coef[12] = 0.41;                 // off the grid (a film's frame between codes): as it is
  const std::string xml = FlameXml(g);
  EXPECT_NE(xml.find("coefs=\"-0.2 -0.3 -0.3 0.1 0.3 0.2\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("coefs=\"0.1 0.9 -1 -0.2 -1 -0.41\""), std::string::npos) << xml;
}

}  // namespace
}  // namespace ifs
