#pragma once
// From counts and colour sums to pixels.
//
// A cell of n points has the density level a = ln(1 + n) / ln(1 + nmax),
// nmax being the largest count of any cell; or, with an absolute
// brightness B, a = B x 268/256 x ln(1 + n / (points x cell area)), the
// cell's share of the points over its share of the plane (so the same
// attractor comes out equally bright at any size and number of points).
// A given full count (a film's exposure, smoothed across its frames) takes
// the place of nmax: counts above it are full brightness. Its alpha is
// a^(1/gamma) (clamped to 1 on the absolute scale and at a given full
// count).
//
// Its hue is the mean colour of its points: in the run colouring scaled so
// that the brightest of the three channels is 1 (the mean's hue and
// saturation kept, the density alone setting the brightness), in the map
// colouring the palette's mean colour as it is, but lifted where it is dark
// so that its brightest channel is at least kLeastHue (a palette's dark
// entries would leave the parts of the picture they colour near black).
// Each channel is then
//   vibrancy x alpha x hue + (1 - vibrancy) x (a x hue)^(1/gamma):
// at vibrancy 1 the hue is kept while the brightness follows the density,
// at 0 each channel is gamma-corrected alone. An empty cell is left out.
//
// With supersampling, each output pixel is the plain mean (box filter) of
// its K x K cells' colours and alphas. Over a background colour the pixel
// is colour + (1 - alpha) x background; a transparent poster keeps the
// alpha and the colour divided by it.
//
// The cells are the accumulator's exact totals, or a density estimate of
// them.

#include <array>
#include <cstdint>
#include <vector>

#include "poster/density_estimate.h"
#include "poster/picture_look.h"
#include "poster/render_accumulator.h"

namespace ifs {

// The map colouring's darkest hue: its brightest channel, of full.
constexpr double kLeastHue = 0.5;

// What sets a picture's full brightness beyond its look: on the absolute
// scale (the look's brightness B) its cells per unit of area over its
// points, else a full count given from outside.
struct ToneScale {
  double cells_per_point = 0;  // absolute scale: cells per unit of area over points
  double full_count = 0;       // relative scale: the count at full brightness; 0: the densest cell's
};

class ToneMap {
 public:
  // The accumulator's exact totals in `look` (its supersampling, gamma,
  // vibrancy, brightness, colouring, palette, background and depth);
  // `max_count` is the largest count.
  ToneMap(const RenderAccumulator& cells, const PictureLook& look, std::uint64_t max_count,
          const ToneScale& scale = {});
  // A density estimate of them.
  ToneMap(const DensityEstimate& cells, const PictureLook& look, const ToneScale& scale = {});

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  // Samples per pixel: 3, or 4 for a transparent poster.
  int channels() const { return look_.background.transparent ? 4 : 3; }
  int depth() const { return look_.depth; }

  // The alpha of a cell holding `count` points, in [0, 1].
  double Brightness(std::uint64_t count) const;
  // The colour of output pixel (x, y) over the background, each channel in
  // [0, 1] (a transparent poster: the colour before the division by alpha).
  std::array<double, 3> Pixel(std::uint32_t x, std::uint32_t y) const;
  // Colour (divided by alpha when transparent) and alpha of pixel (x, y).
  std::array<double, 4> PixelWithAlpha(std::uint32_t x, std::uint32_t y) const;
  // Output row y: channels() samples per pixel, 8 bits or 16 bits (most
  // significant byte first), rounded to nearest.
  void FillRow(std::uint32_t y, std::uint8_t* row) const;
  // Rows `first` to `first + count - 1` one after another into `rows`,
  // the same samples as FillRow's, on this thread alone. With one cell a
  // pixel and the exact totals a pixel's samples follow from its cell's
  // totals alone, which a picture's cells repeat (a thumbnail's some
  // thousand lit cells hold a few hundred different totals): each is
  // worked out once.
  void FillRows(std::uint32_t first, std::uint32_t count, std::uint8_t* rows) const;

 private:
  struct Sum {
    long double red = 0, green = 0, blue = 0, alpha = 0;
  };
  void Init(long double max_count);
  // The alpha of an estimated count, from a table over the float's bits.
  long double SmoothAlpha(float count) const;
  long double Level(long double count) const;
  long double Alpha(long double level) const;
  double Compute(std::uint64_t count) const;
  void AddCell(long double count, long double red, long double green, long double blue, long double alpha,
               Sum& sum) const;
  Sum Cells(std::uint32_t x, std::uint32_t y) const;
  // The sums of one cell of the exact totals `t`.
  Sum CellOf(const CellTotals& t) const;
  // No point in any cell of pixel (x, y): the pixel is empty_.
  bool Empty(std::uint32_t x, std::uint32_t y) const;
  // A pixel's colour over the background, and with its alpha, from its
  // cells' sums.
  std::array<double, 3> PixelOf(Sum s) const;
  std::array<double, 4> PixelWithAlphaOf(const Sum& s) const;
  // Its samples into `row`, past which the result points.
  std::uint8_t* Samples(const Sum& s, std::uint8_t* row) const;

  const RenderAccumulator* exact_ = nullptr;
  const DensityEstimate* estimate_ = nullptr;
  PictureLook look_;
  ToneScale scale_;
  std::uint32_t width_, height_;
  long double log_max_ = 0;
  std::vector<double> table_;  // alpha of the small counts (NaN: not worked out)
  // Alpha at every float from 2^-32 (or the least count above zero) to
  // twice the largest count whose low 13 bits are zero (1024 steps a
  // binade), for the estimated counts; in between, the straight line
  // between the two nearest.
  std::vector<double> smooth_;
  std::uint32_t smooth_first_ = 0;       // the float bits of smooth_[0], shifted
  std::array<std::uint8_t, 8> empty_{};  // the samples of a pixel without points (most of a picture)
};

}  // namespace ifs
