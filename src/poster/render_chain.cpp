#include "poster/render_chain.h"

#include <algorithm>
#include <cmath>

#include "steps/chaos_step.h"
#include "steps/exact/available.h"
#include "steps/judgement.h"
#include "steps/lyapunov_step.h"
#include "steps/new_candidate.h"

namespace ifs {

bool VectorKernelAvailable() { return IFS_VECTOR_KERNEL && exact::KernelAvailable(); }

namespace detail {

// One chain after the other, each on its own state record and stream,
// through the engine's steps: ChaosStep maps the current point (the point plotted is
// the one it mapped, in the colour it set), LyapunovStep carries the shadow
// point along, then the point advances as at the end of CheckStep.
ChainCounts RunEngineChains(const std::array<double, 13>& coef, double p1, std::span<const Chain> chains, PointSink& sink,
                            std::atomic<std::uint64_t>* progress, const ShadeSpeed& speed,
                            const std::atomic<bool>* stop) {
  ChainCounts counts;
  PointBatch batch;
  bool stopped = false;
  auto hand_over = [&] {
    sink.Take(batch);
    if (progress != nullptr) progress->fetch_add(std::uint64_t(batch.size), std::memory_order_relaxed);
    batch.size = 0;
    stopped = Stopped(stop);
  };
  for (std::size_t lane = 0; lane < chains.size() && !stopped; ++lane) {
    const Chain& chain = chains[lane];
    Random rng = chain.rng;
    SearchState s;
    StartSystem(s, coef, p1);
    std::uint64_t warm = kWarmUp;
    std::uint64_t left = chain.points;
    std::uint64_t restarts = 0;
    std::uint64_t shade = kShadeStart;
    while (left > 0 && !stopped) {
      ChaosStep(s, rng);
      ++counts.iterations;
      const std::uint64_t made_with = shade;
      shade = NextShade(shade, s.mapofs == 6, speed);
      if (warm > 0) {
        --warm;
      } else {
        batch.x[batch.size] = s.x;
        batch.y[batch.size] = s.y;
        batch.colour[batch.size] = static_cast<std::uint8_t>(s.colour);
        batch.shade[batch.size] = ShadeEntry(made_with);
        batch.lane[batch.size] = static_cast<std::uint8_t>(lane);
        if (++batch.size == PointBatch::kCapacity) hand_over();
        --left;
      }
      LyapunovStep(s, rng);
      if (OrbitEscaped(s.xnew, s.ynew)) {
        if (++restarts > kMaxRestarts) {
          counts.gave_up = true;
          break;
        }
        ++counts.restarts;
        StartSystem(s, coef, p1);
        warm = kWarmUp;
        shade = kShadeStart;
        continue;
      }
      s.x = s.xnew;  // the end of the search's CheckStep
      s.y = s.ynew;
      s.n = s.n + 1;
    }
  }
  if (batch.size > 0) hand_over();
  return counts;
}

}  // namespace detail

ShadeSpeed ShadeSpeed::Of(double s, const std::array<double, 2>& ends) {
  ShadeSpeed speed;
  const std::uint64_t toward =
      std::min(kShadeOne, static_cast<std::uint64_t>(std::nearbyint(std::clamp(s, 0.0, 1.0) * 0x1p31)));
  auto part = [toward](double end) {
    return static_cast<std::uint64_t>(std::nearbyint(double(toward) * std::clamp(end, 0.0, 1.0)));
  };
  speed.keep = kShadeOne - toward;
  speed.first = part(ends[0]);
  speed.second = part(ends[1]);
  return speed;
}

void StartSystem(SearchState& s, const std::array<double, 13>& coef, double p1) {
  StartCandidate(s, coef);
  if (p1 >= 0) s.p1 = p1;
}

ChainCounts RunChains(const std::array<double, 13>& coef, double p1, std::span<const Chain> chains, ChainKernel kernel,
                      PointSink& sink, std::atomic<std::uint64_t>* progress, const ShadeSpeed& speed,
                      const std::atomic<bool>* stop) {
  const bool vector = kernel != ChainKernel::kEngine && VectorKernelAvailable();
  ChainCounts total;
  for (std::size_t first = 0; first < chains.size() && !detail::Stopped(stop); first += kChainLanes) {
    const auto group = chains.subspan(first, std::min<std::size_t>(kChainLanes, chains.size() - first));
    total += vector ? detail::RunVectorChains(coef, p1, group, sink, progress, speed, stop)
                    : detail::RunEngineChains(coef, p1, group, sink, progress, speed, stop);
  }
  return total;
}

}  // namespace ifs
