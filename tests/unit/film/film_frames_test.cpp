// A film's frames: the per-frame series are smoothed without losing their
// ends (spikes out, gaps bridged, loops wrapped); the survey finds the frames
// of a path that escape; frames between codes are drawn by the vector
// kernel exactly as by the engine's steps, and the same whatever the
// threads; the exposure keeps the ends' own densest cells; PNG frames are
// numbered to sort.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "film/film_exposure.h"
#include "film/film_look.h"
#include "film/film_survey.h"
#include "film/frame_renderer.h"
#include "film/png_frames.h"
#include "film/series_smoothing.h"
#include "poster/render_image.h"
#include "poster/render_measure.h"
#include "poster/test_looks.h"
#include "state/code.h"

namespace ifs::film {
namespace {

using Series = std::vector<std::optional<double>>;

Series Ramp(std::size_t n, double from, double to) {
  Series s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(from + (to - from) * double(i) / double(n - 1));
  return s;
}

TEST(SeriesSmoothing, KeepsTheEndsAndStraightLines) {
  const Series ramp = Ramp(40, -3, 5);
  const auto smooth = SmoothSeries(ramp, {3, 4.0, false});
  ASSERT_TRUE(smooth);
  EXPECT_EQ(smooth->front(), -3);
  EXPECT_EQ(smooth->back(), 5);
  for (std::size_t i = 0; i < ramp.size(); ++i) EXPECT_NEAR((*smooth)[i], *ramp[i], 1e-12) << i;
}

TEST(SeriesSmoothing, TakesOutSpikesAndBridgesGaps) {
  Series s(60, 1.0);
  for (std::size_t i = 30; i < 33; ++i) s[i] = 50.0;          // a spike of three frames
  for (std::size_t i = 10; i < 20; ++i) s[i] = std::nullopt;  // frames without a value
  s[0] = 3.0;
  const auto smooth = SmoothSeries(s, {4, 4.0, false});
  ASSERT_TRUE(smooth);
  EXPECT_EQ(smooth->front(), 3.0);
  for (std::size_t i = 13; i < 60; ++i) EXPECT_NEAR((*smooth)[i], 1.0, 1e-9) << i;  // beyond the start's reach
  // Without the median the spike would spread over its neighbours.
  const auto gaussian = SmoothSeries(s, {0, 4.0, false});
  EXPECT_GT((*gaussian)[31], 5);
}

TEST(SeriesSmoothing, ALoopWrapsRound) {
  Series s(30, 2.0);
  s[0] = s[29] = 8.0;  // a bump across the seam
  s[1] = std::nullopt;
  const auto smooth = SmoothSeries(s, {0, 2.0, true});
  ASSERT_TRUE(smooth);
  EXPECT_NEAR((*smooth)[0], (*smooth)[29], 0.5);  // symmetric about the seam, as the bump is
  EXPECT_GT((*smooth)[28], 2.5);
  EXPECT_GT((*smooth)[2], 2.5);
  EXPECT_FALSE(SmoothSeries(Series(5), {2, 2.0, true}));
}

TEST(SmoothedExposure, TheEndsKeepTheirDensestCellsAndTheRestDoesNotFlicker) {
  // A densest cell that flickers by 30 % each way from frame to frame.
  std::vector<std::optional<double>> max_counts;
  for (int f = 0; f < 60; ++f) max_counts.push_back(f % 2 == 0 ? 140.0 : 260.0);
  max_counts[30] = std::nullopt;
  const std::vector<double> full = SmoothedExposure(max_counts, SmoothingFor(30, false));
  EXPECT_EQ(full.front(), 140);
  EXPECT_EQ(full.back(), 260);
  EXPECT_EQ(full[30], 0);  // drawn black
  const double flicker = std::log1p(260.0) - std::log1p(140.0);
  for (std::size_t f = 0; f + 1 < full.size(); ++f) {
    if (f == 29 || f == 30) continue;
    const double step = std::fabs(std::log1p(full[f + 1]) - std::log1p(full[f]));
    EXPECT_LT(step, (f >= 10 && f < 50 ? 0.05 : 0.3) * flicker) << f;
  }
}

FilmPath KnownToEscape() {
  return FilmPath({*CoefficientsOf("aPRGVOBLQVGVW"), *CoefficientsOf("aITKIAWRFKYEW")}, false);
}

TEST(FilmSurvey, FindsTheFramesThatEscapeWhateverTheThreads) {
  const FilmSurvey one = SurveyFilm(KnownToEscape(), 10, {10, 1, 1.0, 1});
  const FilmSurvey four = SurveyFilm(KnownToEscape(), 10, {10, 1, 1.0, 4});
  ASSERT_EQ(one.escapes.size(), 1u);
  EXPECT_EQ(one.escapes[0].first, 4u);
  EXPECT_EQ(one.escapes[0].last, 7u);
  EXPECT_EQ(one.drawn(), 6u);
  for (std::size_t f = 0; f < 10; ++f) {
    EXPECT_EQ(one.frames[f].attractor(), f < 4 || f > 7) << f;
    EXPECT_EQ(one.frames[f].coef, four.frames[f].coef);
    EXPECT_EQ(one.frames[f].box.xmin, four.frames[f].box.xmin);
    EXPECT_EQ(one.frames[f].box.ymax, four.frames[f].box.ymax);
  }
  // The ends are framed as render frames their codes.
  const OrbitMeasurement m = MeasureOrbit(*CoefficientsOf("aPRGVOBLQVGVW"), Random::ForStream(1, 0), 1.0);
  EXPECT_EQ(one.frames[0].box.xmin, m.xmin);
  EXPECT_EQ(one.frames[0].box.ymax, m.ymax);
  const FilmSurvey bulk = SurveyFilm(KnownToEscape(), 10, {10, 1, kDefaultFrameShare, 2});
  const OrbitMeasurement b = MeasureOrbit(*CoefficientsOf("aITKIAWRFKYEW"), Random::ForStream(1, 0));
  EXPECT_EQ(bulk.frames[9].box.xmin, b.frame.xmin);
  EXPECT_EQ(bulk.frames[9].box.ymax, b.frame.ymax);
  // Measured whole, for the genomes' estimates: the same frames and boxes.
  const FilmSurvey whole =
      SurveyFilm(KnownToEscape(), 10, {.fps = 10, .frame_share = 1.0, .threads = 3, .estimates = true});
  for (std::size_t f = 0; f < 10; ++f) {
    ASSERT_EQ(whole.frames[f].attractor(), one.frames[f].attractor()) << f;
    EXPECT_FALSE(one.frames[f].estimates) << f;
    EXPECT_EQ(whole.frames[f].estimates.has_value(), whole.frames[f].attractor()) << f;
    EXPECT_EQ(whole.frames[f].box.xmin, one.frames[f].box.xmin) << f;
    EXPECT_EQ(whole.frames[f].box.ymax, one.frames[f].box.ymax) << f;
  }
  EXPECT_EQ(whole.frames[0].estimates->lyap, m.lyap);
  EXPECT_EQ(whole.frames[0].estimates->dim, m.dim);
  // A cancel stops it.
  const std::atomic<bool> stop{true};
  EXPECT_TRUE(SurveyFilm(KnownToEscape(), 10, {10, 1, 1.0, 2}, &stop).cancelled);
  EXPECT_TRUE(SurveyFilm(KnownToEscape(), 10, {.threads = 2, .estimates = true}, &stop).cancelled);
}

TEST(FrameRenderer, FramesBetweenCodesAreTheEnginesAndTheSameOnAnyThreads) {
  const FilmPath path({*CoefficientsOf("aRHRRMMHHRHWM"), *CoefficientsOf("aQHWGBKEUEOOI")}, false);
  const FilmSurvey survey = SurveyFilm(path, 7, {30, 1, kDefaultFrameShare, 2});
  const FrameSurvey& middle = survey.frames[3];
  ASSERT_TRUE(middle.attractor());
  // The vector kernel on coefficients off the grid of tenths.
  PictureLook cells = PlainLook(64, 48, 60000, 3);
  cells.map_colouring = true;
  const RenderedImage a = RenderImage(cells, middle.coef, middle.box, {}),
                      b = RenderImage(cells, middle.coef, middle.box, {.kernel = ChainKernel::kEngine});
  for (std::uint32_t y = 0; y < 48; ++y) {
    for (std::uint32_t x = 0; x < 64; ++x) ASSERT_EQ(a.cells->Totals(x, y), b.cells->Totals(x, y)) << x << "," << y;
  }
  PictureLook look = DefaultFilmLook();
  look.width = 80;
  look.height = 60;
  look.points = 200000;
  look.palette = *NamedPalette("ember", true);
  look.estimator = 3;
  RgbFrame pictures[2];
  for (const unsigned threads : {1u, 5u}) {
    const FrameRenderer renderer(look, threads, nullptr);
    const std::optional<DrawnCells> drawn = renderer.Draw(middle);
    ASSERT_TRUE(drawn);
    ASSERT_TRUE(renderer.Tone(*drawn, drawn->max_count * 0.7, pictures[threads == 1 ? 0 : 1]));
  }
  EXPECT_EQ(pictures[0].pixels, pictures[1].pixels);
  EXPECT_GT(*std::max_element(pictures[0].pixels.begin(), pictures[0].pixels.end()), 200);
}

TEST(PngFrames, NamesSortInFrameOrder) {
  EXPECT_EQ(FrameFileName(0, 30), "frame-00000.png");
  EXPECT_EQ(FrameFileName(29, 30), "frame-00029.png");
  EXPECT_EQ(FrameFileName(7, 123456), "frame-000007.png");
}

}  // namespace
}  // namespace ifs::film
