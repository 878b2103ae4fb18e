#include "poster/orbit_framing.h"

#include <algorithm>

#include "poster/render_chain.h"
#include "poster/render_measure.h"

namespace ifs {

std::vector<OrbitFraming> FrameOrbits(std::span<const std::array<double, 13>> codes, const Random& rng,
                                      double frame_share, const std::atomic<bool>* cancel) {
  std::vector<OrbitFraming> framings;
  framings.reserve(codes.size());
#if IFS_VECTOR_KERNEL
  if (VectorKernelAvailable()) {
    for (std::size_t first = 0; first < codes.size() && !(cancel != nullptr && cancel->load()); first += kFramingLanes) {
      const auto group = codes.subspan(first, std::min(kFramingLanes, codes.size() - first));
      for (const OrbitFraming& f : detail::FrameOrbitsInLanes(group, rng, frame_share, cancel)) framings.push_back(f);
    }
    framings.resize(codes.size());
    return framings;
  }
#endif
  for (std::size_t k = 0; k < codes.size() && !(cancel != nullptr && cancel->load()); ++k) {
    const OrbitMeasurement m = MeasureOrbit(codes[k], rng, frame_share);
    framings.push_back({m.escaped, m.iterations, m.frame});
  }
  framings.resize(codes.size());
  return framings;
}

}  // namespace ifs
