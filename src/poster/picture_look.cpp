#include "poster/picture_look.h"

namespace ifs {

bool CellsFit(const PictureLook& look, std::string& why) {
  if (look.cells() <= kMaxCells) return true;
  why = "--size " + std::to_string(look.width) + "x" + std::to_string(look.height) + " with --supersample " +
        std::to_string(look.supersample) + " needs " + std::to_string(look.cells()) + " cells; at most " +
        std::to_string(kMaxCells) + " fit (lower the size or the supersampling)";
  return false;
}

RenderRequest RequestOf(const PictureLook& look, const std::array<double, 13>& coef, const DrawSettings& how,
                        std::uint64_t points, const MapWeights& weights) {
  const auto k = std::uint32_t(look.supersample);
  RenderRequest request;
  request.coef = coef;
  request.p1 = weights.p1;
  request.colour_ends = weights.colour_ends;
  request.width = look.width * k;
  request.height = look.height * k;
  request.points = points > 0 ? points : look.points;
  request.seed = look.seed;
  request.threads = how.threads;
  request.stretch = look.stretch;
  request.kernel = how.kernel;
  request.palette = look.palette.entries;
  request.map_colouring = look.map_colouring;
  request.colour_speed = look.colour_speed;
  request.cancel = how.cancel;
  return request;
}

ToneOptions ToneOf(const PictureLook& look, const RenderFrame& frame, double full_count) {
  ToneOptions tone;
  tone.supersample = look.supersample;
  tone.gamma = look.gamma;
  tone.depth = look.depth;
  tone.vibrancy = look.vibrancy;
  tone.brightness = look.brightness;
  tone.cells_per_point = frame.sx * frame.sy / double(look.points);
  tone.full_count = full_count;
  tone.mean_hue = look.map_colouring;
  tone.full = look.palette.full;
  tone.background = look.background.colour;
  tone.transparent = look.background.transparent;
  return tone;
}

DrawnCells AccumulateCells(const PictureLook& look, const std::array<double, 13>& coef, const OrbitBox& box,
                           const DrawSettings& how, std::uint64_t points,
                           const std::function<void(std::uint64_t)>& progress, const MapWeights& weights) {
  DrawnCells drawn;
  drawn.image = RenderImage(RequestOf(look, coef, how, points, weights), box, progress);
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
  const ToneOptions tone = ToneOf(look, drawn.image.frame, full_count);
  if (drawn.estimate) return std::make_unique<ToneMap>(*drawn.estimate, tone);
  return std::make_unique<ToneMap>(*drawn.image.cells, tone, std::uint64_t(drawn.max_count));
}

}  // namespace ifs
