#pragma once
// A picture drawn from its look (poster/picture_look.h): the one code by
// which render draws a poster and film a frame. Its cells are the chains'
// (poster/render_image.h), spread by the look's density estimate where it
// has one (poster/density_estimate.h), then tone-mapped (poster/tone_map.h)
// at their own exposure (poster/exposure.h) or at a full count given from
// outside (a film's, smoothed across its frames).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "poster/density_estimate.h"
#include "poster/picture_look.h"
#include "poster/render_image.h"
#include "poster/tone_map.h"

namespace ifs {

// A picture's cells, ready to be tone-mapped: the accumulator's, or their
// density estimate with an estimator.
struct DrawnCells {
  RenderedImage image;                        // its cells (none once estimated)
  std::unique_ptr<DensityEstimate> estimate;  // with an estimator
  double max_count = 0;                       // the densest cell's count
  double median = 0;                          // the median lit cell's (poster/exposure.h)
};

// The exposure of a picture of `look` drawn as `drawn` (poster/exposure.h),
// its counts scaled by `scale` (a film's frame drawn with a share of its
// points, to find the exposure of the whole).
double ExposureOf(const PictureLook& look, const DrawnCells& drawn, double scale = 1);

// The cells of `coef` in `look` framed on `box` (the look's points, or
// `points`); `progress` as RenderImage's. Throws std::bad_alloc when they
// do not fit in memory.
DrawnCells AccumulateCells(const PictureLook& look, const std::array<double, 13>& coef, const OrbitBox& box,
                           const DrawSettings& how, std::uint64_t points = 0,
                           const std::function<void(std::uint64_t)>& progress = {}, const MapWeights& weights = {});
// Spreads the cells by the look's density estimate, where it has one, and
// finds the densest cell and the median lit one; false when cancelled on
// the way. Throws std::bad_alloc when the estimate does not fit in memory.
bool EstimateCells(const PictureLook& look, const DrawSettings& how, DrawnCells& drawn);
// Both: nothing when cancelled.
std::optional<DrawnCells> DrawCells(const PictureLook& look, const std::array<double, 13>& coef, const OrbitBox& box,
                                    const DrawSettings& how, std::uint64_t points = 0, const MapWeights& weights = {});

// The picture of the cells at `full_count` (0: their own exposure,
// ExposureOf).
std::unique_ptr<ToneMap> ToneCells(const PictureLook& look, const DrawnCells& drawn, double full_count = 0);

}  // namespace ifs
