#pragma once
// A picture's look: everything but the orbit that decides what a poster, a
// film's frame or a flame genome shows, declared once, each field with its
// unit and its default (a poster's: render's defaults; a film changes a few,
// film/film_look.h). render, film and export build one from their options
// (app/picture_options.h) and hand it as it is to the chains
// (poster/render_image.h), the tone map (poster/tone_map.h) and the genome
// (poster/flame_genome.h): a poster and a film's frame are drawn from it by
// the same code (poster/drawn_cells.h), so a frame drawn with its own
// densest cell as full brightness is, pixel for pixel, render's poster of
// the same coefficients.

#include <array>
#include <cstdint>
#include <string>

#include "poster/poster_palette.h"
#include "search/trimmed_box.h"

namespace ifs {

constexpr std::uint32_t kMaxSide = 16384;                    // pixels along a side
constexpr std::uint64_t kMaxCells = std::uint64_t{1} << 28;  // a picture's cells: 4 GiB of them
constexpr std::uint64_t kMaxPoints = 1'000'000'000'000;      // a picture's points
constexpr int kMaxSupersample = 8;                           // cells per pixel along a side
constexpr double kMaxEstimator = 20;                         // pixels

// Where the shown part of the density falls off: a colour, or nothing (an
// RGBA picture whose alpha is the density's coverage).
struct Background {
  std::array<double, 3> colour{0, 0, 0};  // each channel in [0, 1]
  bool transparent = false;
};

// The values a number of the look may take, both ends included: each
// field's check, beside it.
struct LookRange {
  double least, most;
};

struct PictureLook {
  /// Width and height in pixels, each 1 to kMaxSide.
  std::uint32_t width = 2400, height = 1800;
  /// Cells per pixel along each side, 1 to kMaxSupersample; a pixel is the
  /// plain mean of its K x K cells. width x height x K^2 is at most kMaxCells.
  int supersample = 2;
  /// Orbit points accumulated, 1 to kMaxPoints, after each chain's first 1000.
  std::uint64_t points = 200'000'000;
  /// Seed of the chains' random streams; the measurement that frames the
  /// picture draws from its stream 0.
  std::uint64_t seed = 1;
  /// Share of the plotted points the frame's box holds, above 0 and at most
  /// 1 (1: all of them).
  double frame_share = kDefaultFrameShare;
  /// Fill the frame in both directions, as the search screen does, instead
  /// of square pixels with the box centred.
  bool stretch = false;
  /// Colouring: false, the search's run colours; true, the maps' colour
  /// coordinate, as gradients. By default by map, in kDefaultPaletteName:
  /// chosen by eye on posters of the labelled finds (tests/data/labelled),
  /// where the run colours give each picture one hue and the maps' colours
  /// show how its parts are made of each other.
  bool map_colouring = true;
  /// How far each map moves the colour coordinate toward its end.
  double colour_speed = 0.5;
  static constexpr LookRange kColourSpeed{0, 1};
  /// The palette the cells sum (a named one, or one of a palette file):
  /// DefaultPaletteFor(map_colouring) unless given.
  PosterPalette palette;
  /// Gamma of the brightness curve.
  double gamma = 2.2;
  static constexpr LookRange kGamma{0.1, 10};
  /// 1: the hue kept at the brightness of the density; 0: each channel
  /// gamma-corrected alone.
  double vibrancy = 1;
  static constexpr LookRange kVibrancy{0, 1};
  /// 0: the densest cell (or a given full count) is full brightness; else
  /// the absolute scale B of the flame renderers, in kBrightness.
  double brightness = 0;
  static constexpr LookRange kBrightness{1e-6, 1e6};
  /// Density estimation: the kernel's radius in pixels at one point (0:
  /// off).
  double estimator = 0;
  static constexpr LookRange kEstimator{0, kMaxEstimator};
  /// Where the density falls off.
  Background background;
  /// Bits per sample of the picture: 8 or 16.
  int depth = 8;

  std::uint64_t cells() const {
    const auto k = std::uint64_t(supersample);
    return std::uint64_t(width) * height * k * k;
  }
};

// A look's cells counted against kMaxCells: false, with the one message
// for it ("--size 800x600 with --supersample 8 needs ... cells; ..."), when
// there are too many.
bool CellsFit(const PictureLook& look, std::string& why);

}  // namespace ifs
