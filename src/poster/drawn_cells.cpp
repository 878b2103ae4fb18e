#include "poster/drawn_cells.h"

#include "poster/exposure.h"

namespace ifs {

DrawnCells AccumulateCells(const PictureLook& look, const std::array<double, 13>& coef, const OrbitBox& box,
                           const DrawSettings& how, std::uint64_t points,
                           const std::function<void(std::uint64_t)>& progress, const MapWeights& weights) {
  DrawnCells drawn;
  drawn.image = RenderImage(look, coef, box, how, points, weights, progress);
  return drawn;
}

bool EstimateCells(const PictureLook& look, const DrawSettings& how, DrawnCells& drawn) {
  if (look.estimator > 0) {
    drawn.estimate = std::make_unique<DensityEstimate>(*drawn.image.cells, look.estimator * double(look.supersample),
                                                       how.threads, how.cancel);
    if (how.cancel != nullptr && how.cancel->load()) return false;  // the estimate unfinished
    drawn.image.cells.reset();                                      // the estimate alone is tone-mapped
    drawn.max_count = drawn.estimate->MaxCount();
    drawn.median = MedianLitCount(*drawn.estimate);
  } else {
    drawn.max_count = double(drawn.image.cells->MaxCount(how.threads));
    drawn.median = MedianLitCount(*drawn.image.cells);
  }
  return true;
}

double ExposureOf(const PictureLook& look, const DrawnCells& drawn, double scale) {
  return OwnExposure(drawn.max_count * scale, drawn.median * scale, look.gamma);
}

std::optional<DrawnCells> DrawCells(const PictureLook& look, const std::array<double, 13>& coef, const OrbitBox& box,
                                    const DrawSettings& how, std::uint64_t points, const MapWeights& weights) {
  DrawnCells drawn = AccumulateCells(look, coef, box, how, points, {}, weights);
  if (drawn.image.cancelled || !EstimateCells(look, how, drawn)) return std::nullopt;
  return drawn;
}

std::unique_ptr<ToneMap> ToneCells(const PictureLook& look, const DrawnCells& drawn, double full_count) {
  if (full_count == 0 && look.brightness == 0) {
    // Its own exposure; the densest cell's stays 0, as the tone map has it.
    const double own = ExposureOf(look, drawn);
    if (own < drawn.max_count) full_count = own;
  }
  // The absolute scale's cells per unit of area over the look's points.
  const RenderFrame& frame = drawn.image.frame;
  const ToneScale scale{frame.sx * frame.sy / double(look.points), full_count};
  if (drawn.estimate) return std::make_unique<ToneMap>(*drawn.estimate, look, scale);
  return std::make_unique<ToneMap>(*drawn.image.cells, look, std::uint64_t(drawn.max_count), scale);
}

}  // namespace ifs
