// The measures of a find's form on systems whose answers are known: the
// boxes that hold a share of the points, the lit share of the screen, the
// spread of a segment, a dragon and starbursts, the maps' balance; a fixed
// point, which is never accepted, is never measured; every form of a
// find carries them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
#include <tuple>
#include <vector>

#include "drawing/palette.h"
#include "platform/font_8x14.h"
#include "search/find_lines.h"
#include "search/find_texts.h"
#include "search/form_measures.h"
#include "search/inspection.h"
#include "search/trimmed_box.h"
#include "state/code.h"
#include "state/random.h"
#include "steps/new_candidate.h"

namespace ifs {
namespace {

constexpr double kPlotPixels = 800.0 * (600 - platform::kGlyphHeight);

// Two orders of 0 .. n-1, the x and the y of n points.
struct Shuffled {
  explicit Shuffled(std::size_t n) : x(n), y(n) {
    std::iota(x.begin(), x.end(), 0.0);
    std::iota(y.begin(), y.end(), 0.0);
    Random rng(3);
    for (std::size_t i = n; i > 1; --i) {
      std::swap(x[i - 1], x[std::size_t(rng.Uniform() * double(i))]);
      std::swap(y[i - 1], y[std::size_t(rng.Uniform() * double(i))]);
    }
  }
  std::vector<double> x, y;
};

TEST(TrimmedBoxesTest, EachSideCutsOffAQuarterOfTheRest) {
  // n values 0 .. n-1 on each axis: the box of share P runs from k to
  // n-1-k, k = floor(n (1 - P) / 4); with many to cut off (k above a
  // thousand) the box is found another way, with the same answer.
  for (const std::size_t n : {1, 7, 8192, 200001}) {
    const Shuffled points(n);
    for (const double least : {1.0, 0.98, 0.5}) {
      const TrimmedBoxes boxes(points.x, points.y, least);
      for (const double share : {1.0, 0.999, 0.995, 0.98, 0.5}) {
        if (share < least) continue;
        const double k = std::floor(double(n) * (1 - share) / 4);
        EXPECT_EQ(CutOff(n, share), std::size_t(k));
        const OrbitBox b = boxes.Box(share);
        EXPECT_EQ(b.xmin, k) << n << " points, share " << share << " of " << least;
        EXPECT_EQ(b.xmax, double(n - 1) - k) << n << " points, share " << share;
        EXPECT_EQ(b.ymin, k);
        EXPECT_EQ(b.ymax, double(n - 1) - k);
      }
    }
  }
}

TEST(TrimmedBoxesTest, PointsHandedOverAFewAtATimeGiveTheSameBoxes) {
  // In uneven pieces, to a gatherer told of as many points or more (it
  // then keeps more extremes than these points need); with many to cut
  // off on each side (share 0.5) the kept values are cut back now and then.
  const Shuffled points(200001);
  const std::span<const double> xs(points.x), ys(points.y);
  for (const double least : {1.0, 0.995, 0.5}) {
    const TrimmedBoxes whole(xs, ys, least);
    for (const std::uint64_t most : {std::uint64_t{200001}, std::uint64_t{300000}}) {
      TrimmedBoxGatherer gatherer(most, least);
      Random rng(5);
      for (std::size_t at = 0; at < xs.size();) {
        const std::size_t n = std::min(xs.size() - at, std::size_t(rng.Uniform() * 3000));
        gatherer.Add(xs.subspan(at, n), ys.subspan(at, n));
        at += n;
      }
      const TrimmedBoxes gathered(std::move(gatherer));
      for (const double share : {1.0, 0.995, 0.9, 0.5}) {
        if (share < least) continue;
        const OrbitBox a = whole.Box(share), b = gathered.Box(share);
        EXPECT_EQ(std::tie(a.xmin, a.xmax, a.ymin, a.ymax), std::tie(b.xmin, b.xmax, b.ymin, b.ymax))
            << "share " << share << " of " << least << ", told of " << most;
      }
    }
  }
}

TEST(TrimmedBoxesTest, NoPointsAndEqualPoints) {
  const std::vector<double> none;
  const OrbitBox empty = TrimmedBoxes(none, none, 0.98).Box(0.98);
  EXPECT_EQ(std::tie(empty.xmin, empty.xmax, empty.ymin, empty.ymax), std::make_tuple(0.0, 0.0, 0.0, 0.0));
  const std::vector<double> x(5000, 2.5), y(5000, -1);
  const OrbitBox same = TrimmedBoxes(x, y, 0.9).Box(0.95);
  EXPECT_EQ(std::tie(same.xmin, same.xmax, same.ymin, same.ymax), std::make_tuple(2.5, 2.5, -1.0, -1.0));
}

TEST(CoverageTest, TheLitShareOfTheScreenBelowItsTextRow) {
  Screen screen;
  screen.SetMode800x600();
  EXPECT_EQ(Coverage(screen), 0);
  screen.DrawText(1, 255, 7, "ifs-search: hunting strange attractors..", 224, 0);  // the text row alone
  EXPECT_EQ(Coverage(screen), 0);
  // 1000 pixels of the plot area, some in its first and last rows and columns.
  for (int k = 0; k < 1000; ++k) {
    screen.DrawPoint(1, std::int16_t(1 + k % 254), std::int16_t((k * 37) % 800),
                     std::int16_t(platform::kGlyphHeight + (k * 7) % (600 - platform::kGlyphHeight)));
  }
  std::size_t lit = 0;
  for (int y = platform::kGlyphHeight; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) lit += screen.Pixel(x, y) != 0;
  }
  EXPECT_EQ(Coverage(screen), double(lit) / kPlotPixels);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) screen.DrawPoint(1, 9, std::int16_t(x), std::int16_t(y));
  }
  EXPECT_EQ(Coverage(screen), 1);
}

TEST(BalanceTest, TwiceTheLessLikelyMapsProbability) {
  const struct { double p1, balance; } kCases[] = {{0.5, 1}, {0.25, 0.5}, {0.75, 0.5}, {1, 0}, {0, 0}, {0.1, 0.2}};
  for (const auto& c : kCases) EXPECT_DOUBLE_EQ(Balance(c.p1), c.balance) << c.p1;
}

// A code run from the standard start, without the rejection tests, on a
// screen, as inspect runs it.
Inspection Inspect(const char* code, Screen& screen, SearchState& s) {
  Random rng(5);
  s.palette = BuildPalette();
  StartCandidate(s, *CoefficientsOf(code));
  InspectionOptions options;
  options.reject = false;
  return RunInspection(s, rng, &screen, options);
}

struct KnownForm {
  const char* what;
  const char* code;
  double spread_low, spread_high;
  double coverage_low, coverage_high;
  double balance;
};

void PrintTo(const KnownForm& c, std::ostream* os) { *os << c.what; }

// The segment from (0, 0) to (1, 1), evenly filled by x -> x / 2 and
// x -> (x + 1) / 2: each side of the 98 % box cuts off 0.49 % of it, of
// the 99.9 % box 0.024 %, so its spread is (0.9902 / 0.9995)^2 = 0.981
// (give or take the sampling of 4096 points); on the screen it is a line
// across the box, 666 columns by 500 rows: about 1165 pixels. Along the
// x axis the same, with the nil height counted as filled, and no pixel
// (its window has no height). The dragon fills most of its box; the
// starbursts' bulk fills a tiny part of theirs.
const KnownForm kForms[] = {
    {"diagonal segment", "aRMMRMMRMMRRR", 0.97, 0.99, 1150 / kPlotPixels, 1170 / kPlotPixels, 1},
    {"segment on the x axis", "aRMMMMMRMMMRM", 0.98, 1.0, 0, 0, 1},
    {"dragon", "aRHRRMMHHRHWM", 0.88, 0.97, 0.15, 0.35, 1},
    {"starburst aJEJMDNDWWDGH", "aJEJMDNDWWDGH", 0, 0.05, 0, 0.05, 2 * 0.19 / (0.24 + 0.19)},
    {"starburst aCAFHABOOFXSM", "aCAFHABOOFXSM", 0, 0.2, 0, 0.05, -1},
    {"starburst aQJUXQBXIBSGO", "aQJUXQBXIBSGO", 0, 0.2, 0, 0.1, -1},
};

class KnownFormTest : public ::testing::TestWithParam<KnownForm> {};

TEST_P(KnownFormTest, SpreadCoverageBalance) {
  const KnownForm& c = GetParam();
  Screen screen;
  SearchState s;
  const Inspection r = Inspect(c.code, screen, s);
  const double spread = Spread(s.coef, s.p1, s.code);
  EXPECT_GE(spread, c.spread_low);
  EXPECT_LE(spread, c.spread_high);
  if (c.balance >= 0) {
    EXPECT_NEAR(Balance(s.p1), c.balance, 1e-9);
  }
  if (r.verdict == Inspection::Verdict::kAccepted) {
    ASSERT_TRUE(r.form.has_value());
    EXPECT_EQ(r.form->spread, spread);
    EXPECT_EQ(r.form->balance, Balance(s.p1));
    EXPECT_EQ(r.form->worth, WorthOfCode(c.code));
    EXPECT_GE(r.form->coverage, c.coverage_low);
    EXPECT_LE(r.form->coverage, c.coverage_high);
  } else {
    EXPECT_EQ(c.coverage_high, 0) << "only a system whose window plots nothing is turned away";
    EXPECT_FALSE(r.form.has_value());
  }
  // A pure function of the code: the same again, whatever came before.
  EXPECT_EQ(Spread(s.coef, s.p1, s.code), spread);
}

INSTANTIATE_TEST_SUITE_P(Systems, KnownFormTest, ::testing::ValuesIn(kForms), [](const auto& info) {
  std::string name = info.param.what;
  for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

TEST(KnownFormTest, AFixedPointIsNeverAcceptedSoNeverMeasured) {
  // x -> (0.5, 0.5) and x -> (0.5, 0.5): the orbit sits on one point from
  // its first step; the box has no width, so at iteration 201001 it is
  // turned away as degenerate.
  Screen screen;
  SearchState s;
  const Inspection r = Inspect("aMMMMRRMMMMRR", screen, s);
  EXPECT_EQ(r.verdict, Inspection::Verdict::kRejected);
  EXPECT_EQ(r.reason, "degenerate");
  EXPECT_FALSE(r.form.has_value());
}

TEST(KnownFormTest, AnOrbitThatEscapesIsMeasuredOnThePointsItHad) {
  // x -> 1.2 x + 1.2 on both axes, twice: gone within some 80 steps, before
  // the chains start counting.
  SearchState s;
  StartCandidate(s, *CoefficientsOf("aYMMYYYYMMYYY"));
  EXPECT_EQ(Spread(s.coef, s.p1, s.code), 0);
}

TEST(FormFieldsTest, WrittenWhereMadeAndLeftOutOfLinesThatLackThem) {
  Find find;
  find.code = "aRHRRMMHHRHWM";
  find.file = "aRHRRMMH.PCX";
  find.candidate = 3;
  find.iterations = 603003;
  // Not measured (a line of an older run): no key in any form, no chunk.
  for (const std::string& line : {FindRecordJson(find, {}), CatalogueLine(find), FindRecordText(find, {})}) {
    for (const char* key : {"coverage", "spread", "balance", "worth"}) {
      EXPECT_EQ(line.find(key), std::string::npos) << line;
    }
  }
  Find back;
  std::string why;
  ASSERT_TRUE(ParseCatalogueLine(CatalogueLine(find), back, why)) << why;
  EXPECT_TRUE(std::isnan(back.coverage) && std::isnan(back.spread) && std::isnan(back.balance) &&
              std::isnan(back.worth));
  EXPECT_EQ(FindPngTexts(find).size(), 6u);
  // Measured: in every form, read back to the bit, and in the PNG.
  find.coverage = 0.21076374573378843;
  find.spread = 0.9289896651692320;
  find.balance = 1;
  find.worth = 0.6238425925925926;
  ASSERT_TRUE(ParseCatalogueLine(CatalogueLine(find), back, why)) << why;
  EXPECT_EQ(std::tie(back.coverage, back.spread, back.balance, back.worth),
            std::tie(find.coverage, find.spread, find.balance, find.worth));
  RecordKind kind;
  RunSummary summary;
  ASSERT_TRUE(ParseRecordLine(FindRecordJson(find, {}), kind, back, summary, why)) << why;
  EXPECT_EQ(std::tie(back.coverage, back.spread, back.balance, back.worth),
            std::tie(find.coverage, find.spread, find.balance, find.worth));
  EXPECT_NE(FindRecordText(find, {}).find("coverage 0.2108  spread 0.9290  balance 1.0000  worth 0.6238"),
            std::string::npos)
      << FindRecordText(find, {});
  const PngTexts texts = FindPngTexts(find);
  ASSERT_EQ(texts.size(), 9u);
  EXPECT_EQ(texts[6], (std::pair<std::string, std::string>{"Coverage", "0.21076374573378842"}));
  EXPECT_EQ(texts[7], (std::pair<std::string, std::string>{"Spread", "0.928989665169232"}));
  EXPECT_EQ(texts[8], (std::pair<std::string, std::string>{"Balance", "1"}));
}

}  // namespace
}  // namespace ifs
