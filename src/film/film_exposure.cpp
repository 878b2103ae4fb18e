#include "film/film_exposure.h"

#include <algorithm>
#include <cmath>

namespace ifs::film {

std::vector<double> SmoothedExposure(const std::vector<std::optional<double>>& own, const Smoothing& how) {
  const std::size_t n = own.size();
  std::vector<std::optional<double>> levels(n);
  for (std::size_t f = 0; f < n; ++f) {
    if (own[f]) levels[f] = double(std::log1p(static_cast<long double>(*own[f])));
  }
  std::vector<double> full(n, 0.0);
  const std::optional<std::vector<double>> smooth = SmoothSeries(levels, how);
  if (!smooth) return full;
  for (std::size_t f = 0; f < n; ++f) {
    if (!own[f]) continue;
    const bool end = !how.closed && (f == 0 || f + 1 == n);
    full[f] = end ? *own[f] : double(std::expm1(static_cast<long double>((*smooth)[f])));
  }
  return full;
}

std::optional<Exposure> FilmExposure(const FilmSurvey& survey, const FrameRenderer& renderer, const Smoothing& how,
                                     const std::atomic<bool>* cancel,
                                     const std::function<void(std::uint64_t)>& progress) {
  const std::size_t n = survey.frames.size();
  const std::uint64_t points = renderer.look().points;
  const std::uint64_t share = std::max<std::uint64_t>(1, points / kExposureShare);
  std::vector<std::optional<double>> own(n);
  Exposure exposure;
  for (std::size_t f = 0; f < n; ++f) {
    if (survey.frames[f].attractor()) {
      const bool end = !how.closed && (f == 0 || f + 1 == n);
      const std::optional<DrawnCells> drawn = renderer.Draw(survey.frames[f], end ? points : share);
      if (!drawn) return std::nullopt;
      own[f] = renderer.OwnExposure(*drawn, end ? 1 : double(points) / double(share));
      if (end && !renderer.Tone(*drawn, *own[f], exposure.pictures[f])) return std::nullopt;
    }
    if (progress) progress(f + 1);
  }
  if (cancel != nullptr && cancel->load()) return std::nullopt;
  exposure.full = SmoothedExposure(own, how);
  return exposure;
}

}  // namespace ifs::film
