#pragma once
// From counts and colour sums to pixels. A cell's brightness follows the
// logarithm of its count: b = (ln(1 + n) / ln(1 + nmax))^(1 / gamma), nmax
// being the largest count of any cell; its hue is the mean colour of its
// points, scaled so that the brightest of the three channels equals b (so
// the mean's hue and saturation are kept and the density alone sets the
// brightness). An empty cell is black. With supersampling, each output
// pixel is the plain mean (box filter) of its K x K cells' colours.

#include <array>
#include <cstdint>
#include <vector>

#include "poster/render_accumulator.h"

namespace ifs {

struct ToneOptions {
  int supersample = 1;  // cells per pixel along each axis
  double gamma = 2.2;
  int depth = 8;        // bits per sample: 8 or 16
};

class ToneMap {
 public:
  ToneMap(const RenderAccumulator& cells, const ToneOptions& options, std::uint64_t max_count);

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

  // The brightness of a cell holding `count` points, in [0, 1].
  double Brightness(std::uint64_t count) const;
  // The colour of output pixel (x, y), each channel in [0, 1].
  std::array<double, 3> Pixel(std::uint32_t x, std::uint32_t y) const;
  // Output row y: three samples per pixel, 8 bits or 16 bits (most
  // significant byte first), rounded to nearest.
  void FillRow(std::uint32_t y, std::uint8_t* row) const;

 private:
  double Compute(std::uint64_t count) const;

  const RenderAccumulator& cells_;
  ToneOptions options_;
  std::uint32_t width_, height_;
  long double log_max_;
  std::vector<double> table_;  // brightness of the small counts
};

}  // namespace ifs
