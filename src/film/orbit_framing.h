#pragma once
// What a film needs of the orbits of its frames' codes: whether each
// escapes, and the box its picture is framed on. The orbit is
// MeasureOrbit's, point for point (poster/render_measure.h): the same
// steps from the standard start, the same draws (the map's and the
// dimension's reference point's) and the same shadow point, until the
// acceptance in iteration 201001 or the escape; but neither estimate is
// formed, nothing is drawn on a screen and the plotted points are not
// kept, only the extremes their boxes need (search/trimmed_box.h). Eight
// codes run side by side in the exact vector kernel where the processor
// has one; elsewhere each is measured by MeasureOrbit.

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "poster/render_frame.h"
#include "state/random.h"

namespace ifs::film {

// Codes measured side by side.
constexpr std::size_t kFramingLanes = 8;

struct OrbitFraming {
  bool escaped = false;
  std::uint64_t iterations = 0;  // 201001, or fewer after an escape (as OrbitMeasurement's)
  OrbitBox frame;                // the box of `frame_share` of the plotted points (as OrbitMeasurement's)
};

// Each of `codes` (coef[1..12]) run on the stream `rng`, as MeasureOrbit
// runs it, with map 1's probability `p1s` (one a code; empty: each code's
// own). `cancel`, when set, stops the runs within a few thousand
// iterations; the results then mean nothing.
std::vector<OrbitFraming> FrameOrbits(std::span<const std::array<double, 13>> codes, const Random& rng,
                                      double frame_share = kDefaultFrameShare,
                                      const std::atomic<bool>* cancel = nullptr, std::span<const double> p1s = {});

namespace detail {
// At most kFramingLanes codes side by side, in the vector kernel (AVX2 and
// FMA: the caller checks).
std::vector<OrbitFraming> FrameOrbitsInLanes(std::span<const std::array<double, 13>> codes, const Random& rng,
                                             double frame_share, const std::atomic<bool>* cancel,
                                             std::span<const double> p1s);
}  // namespace detail

}  // namespace ifs::film
