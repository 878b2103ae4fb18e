#pragma once
// A picture's exposure: the count it shows at full brightness (the tone
// map's full count, poster/tone_map.h). It is the densest cell's count,
// unless that leaves most of the picture dark: where the densest cells
// hold nearly all the points (a starburst's small core, or a system whose
// orbit all but falls onto a point) the exposure is the count at which the
// median lit cell shows at half brightness, and the densest cells are
// saturated. A picture whose points are spread (every attractor that fills
// its frame) keeps its densest cell's.

#include "poster/density_estimate.h"
#include "poster/render_accumulator.h"

namespace ifs {

// The alpha the median lit cell shows at, at least.
constexpr double kMedianBrightness = 0.5;

// The median count of the cells that hold any points (0 when none does);
// of an estimate, to a thousandth.
double MedianLitCount(const RenderAccumulator& cells);
double MedianLitCount(const DensityEstimate& cells);

// The exposure of a picture whose densest cell holds `max_count` and whose
// median lit cell holds `median`, toned at `gamma`: at most `max_count`.
double OwnExposure(double max_count, double median, double gamma);

}  // namespace ifs
