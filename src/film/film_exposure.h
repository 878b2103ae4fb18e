#pragma once
// A film's exposure: the count each frame shows at full brightness. Each
// frame is exposed for itself, as a poster is (poster/exposure.h: its
// densest cell's count, or less where that leaves most of it dark); but
// alone the frames would flicker, since the densest cell jumps about from
// frame to frame. So every frame is drawn once beforehand with a share of
// its points (1 / kExposureShare) to find its own exposure, scaled up to
// the whole, and the logarithms log(1 + count) are smoothed across the
// frames (film/series_smoothing.h). The first and last frames are drawn
// with all their points and keep their own exposure, as their codes'
// posters have it; the smoothing leads up to them. Those two are then
// toned at once, and the film takes their pictures as they are.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "film/film_survey.h"
#include "film/frame_renderer.h"
#include "film/rgb_frame.h"

namespace ifs::film {

// The share of its points a frame is drawn with to find its exposure: the
// densest (and the median lit) cell of a quarter of the points, times
// four, is within a few per cent of the whole's in log(1 + count), and the
// smoothing evens out the rest.
constexpr std::uint64_t kExposureShare = 4;

struct Exposure {
  std::vector<double> full;                    // per frame the full count (0 for a frame without an attractor)
  std::map<std::uint64_t, RgbFrame> pictures;  // frames drawn whole on the way, by number
};

// Nothing when cancelled. `progress` gets the frames done so far.
std::optional<Exposure> FilmExposure(const FilmSurvey& survey, const FrameRenderer& renderer, const Smoothing& how,
                                     const std::atomic<bool>* cancel,
                                     const std::function<void(std::uint64_t)>& progress = {});

// The smoothing alone: the full counts for frames whose own exposures are
// `own` (none: no attractor).
std::vector<double> SmoothedExposure(const std::vector<std::optional<double>>& own, const Smoothing& how);

}  // namespace ifs::film
