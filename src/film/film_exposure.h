#pragma once
// A film's exposure: the count each frame shows at full brightness. A
// poster takes its own densest cell; a film's frames would flicker that
// way, since the densest cell jumps about from frame to frame. So every
// frame is drawn once to find its densest cell (the same cells it will be
// drawn with), and the logarithms log(1 + count) are smoothed across the
// frames (film/series_smoothing.h), the first and last frames keeping
// their own, as their codes' posters have them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "film/film_plan.h"
#include "film/frame_renderer.h"

namespace ifs::film {

// Per frame the full count (0 for a frame without an attractor); nothing
// when cancelled. `progress` gets the frames done so far.
std::optional<std::vector<double>> FilmExposure(const FilmPlan& plan, const FrameRenderer& renderer,
                                                const Smoothing& how, const std::atomic<bool>* cancel,
                                                const std::function<void(std::uint64_t)>& progress = {});

// The smoothing alone: the full counts for frames whose densest cells
// hold `max_counts` (none: no attractor).
std::vector<double> SmoothedExposure(const std::vector<std::optional<double>>& max_counts, const Smoothing& how);

}  // namespace ifs::film
