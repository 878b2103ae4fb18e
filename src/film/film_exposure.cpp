#include "film/film_exposure.h"

#include <algorithm>
#include <cmath>

namespace ifs::film {

std::vector<double> SmoothedExposure(const std::vector<std::optional<double>>& max_counts, const Smoothing& how) {
  const std::size_t n = max_counts.size();
  std::vector<std::optional<double>> levels(n);
  for (std::size_t f = 0; f < n; ++f) {
    if (max_counts[f]) levels[f] = double(std::log1p(static_cast<long double>(*max_counts[f])));
  }
  std::vector<double> full(n, 0.0);
  const std::optional<std::vector<double>> smooth = SmoothSeries(levels, how);
  if (!smooth) return full;
  for (std::size_t f = 0; f < n; ++f) {
    if (!max_counts[f]) continue;
    const bool end = !how.closed && (f == 0 || f + 1 == n);
    full[f] = end ? *max_counts[f] : double(std::expm1(static_cast<long double>((*smooth)[f])));
  }
  return full;
}

std::optional<Exposure> FilmExposure(const FilmPlan& plan, const FrameRenderer& renderer, const Smoothing& how,
                                     const std::atomic<bool>* cancel,
                                     const std::function<void(std::uint64_t)>& progress) {
  const std::size_t n = plan.frames.size();
  const std::uint64_t points = renderer.look().points;
  const std::uint64_t share = std::max<std::uint64_t>(1, points / kExposureShare);
  std::vector<std::optional<double>> max_counts(n);
  Exposure exposure;
  for (std::size_t f = 0; f < n; ++f) {
    if (plan.frames[f].attractor()) {
      const bool end = !how.closed && (f == 0 || f + 1 == n);
      const std::optional<DrawnFrame> drawn = renderer.Draw(plan.frames[f], end ? points : share);
      if (!drawn) return std::nullopt;
      max_counts[f] = end ? drawn->max_count : drawn->max_count * double(points) / double(share);
      if (end && !renderer.Tone(*drawn, drawn->max_count, exposure.pictures[f])) return std::nullopt;
    }
    if (progress) progress(f + 1);
  }
  if (cancel != nullptr && cancel->load()) return std::nullopt;
  exposure.full = SmoothedExposure(max_counts, how);
  return exposure;
}

}  // namespace ifs::film
