#include "film/orbit_framing.h"

#include <algorithm>

#include "poster/render_chain.h"
#include "poster/render_measure.h"

namespace ifs::film {

std::vector<OrbitFraming> FrameOrbits(std::span<const std::array<double, 13>> codes, const Random& rng,
                                      double frame_share, const std::atomic<bool>* cancel,
                                      std::span<const double> p1s) {
  auto p1_of = [&](std::size_t k) { return p1s.empty() ? kProbabilityOfDeterminants : p1s[k]; };
  std::vector<OrbitFraming> framings;
  framings.reserve(codes.size());
#if IFS_VECTOR_KERNEL
  if (VectorKernelAvailable()) {
    for (std::size_t first = 0; first < codes.size() && !(cancel != nullptr && cancel->load());
         first += kFramingLanes) {
      const std::size_t count = std::min(kFramingLanes, codes.size() - first);
      const auto group = codes.subspan(first, count);
      const auto weights = p1s.empty() ? p1s : p1s.subspan(first, count);
      for (const OrbitFraming& f : detail::FrameOrbitsInLanes(group, rng, frame_share, cancel, weights)) {
        framings.push_back(f);
      }
    }
    framings.resize(codes.size());
    return framings;
  }
#endif
  for (std::size_t k = 0; k < codes.size() && !(cancel != nullptr && cancel->load()); ++k) {
    const OrbitMeasurement m = MeasureOrbit(codes[k], rng, frame_share, p1_of(k));
    framings.push_back({m.escaped, m.iterations, m.frame});
  }
  framings.resize(codes.size());
  return framings;
}

}  // namespace ifs::film
