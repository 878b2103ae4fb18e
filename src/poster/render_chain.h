#pragma once
// Chains of the chaos game for the poster renderer: independent runs of one
// code, each from the search's standard start and by the search's own rules
// (a map is drawn only while x differs from xe, and the shadow point of the
// Lyapunov step is carried along, since it decides when that happens). The
// points go out in batches, the first kWarmUp of every chain left out, just
// as the search plots nothing before iteration 1001.
//
// Each chain also carries a colour coordinate c in [0, 1] that every map
// application moves toward that map's end (map 1 toward 0, map 2 toward
// 1): c <- s ci + (1 - s) c. It is held as a whole number C = c x 2^31 and
// moved exactly, C <- floor(C (2^31 - S) / 2^31) + (map 2 ? S : 0) with
// S = round(s x 2^31), so both kernels give the same values. A point goes
// out with the coordinate it had when it was made, as palette entry
// min(255, floor(256 c)).

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "state/random.h"
#include "state/search_state.h"

namespace ifs {

constexpr std::uint64_t kWarmUp = 1000;

// The colour coordinate, c x 2^31.
constexpr std::uint64_t kShadeOne = std::uint64_t{1} << 31;
constexpr std::uint64_t kShadeStart = kShadeOne / 2;  // where a chain (and a fresh start) begins

struct ShadeSpeed {
  std::uint64_t keep = kShadeOne / 2;            // 2^31 - S
  std::uint64_t first = 0, second = kShadeOne / 2;  // S x each map's end
  // The speed s in [0, 1], each map moving the coordinate toward its end
  // in `ends` (map 1 toward 0 and map 2 toward 1 for a code; a film's frame
  // between codes may have others).
  static ShadeSpeed Of(double s, const std::array<double, 2>& ends = {0, 1});
};

inline std::uint64_t NextShade(std::uint64_t shade, bool second, const ShadeSpeed& speed) {
  return ((shade * speed.keep) >> 31) + (second ? speed.second : speed.first);
}
inline std::uint8_t ShadeEntry(std::uint64_t shade) {
  return static_cast<std::uint8_t>(std::min<std::uint64_t>(255, shade >> 23));
}

// Points of a chain, as the search would plot them: the current point of
// an iteration with the colour its ChaosStep gave it, and the palette entry
// of its colour coordinate.
struct PointBatch {
  static constexpr int kCapacity = 512;
  alignas(32) double x[kCapacity];
  alignas(32) double y[kCapacity];
  alignas(32) std::uint8_t colour[kCapacity];  // 1..254; 0 marks an empty slot
  alignas(32) std::uint8_t shade[kCapacity];   // 0..255
  std::uint8_t lane[kCapacity];                // which chain of the group the point is from
  int size = 0;
};

class PointSink {
 public:
  virtual ~PointSink() = default;
  // A full batch, or the last one of a run; the batch is reused afterwards.
  virtual void Take(const PointBatch& batch) = 0;
};

struct Chain {
  Random rng;                // the chain's own stream
  std::uint64_t points = 0;  // points it hands over, warm-ups not counted
};

struct ChainCounts {
  std::uint64_t iterations = 0;         // all iterations, warm-ups included
  std::uint64_t restarts = 0;           // escapes followed by a fresh start
  std::uint64_t engine_iterations = 0;  // iterations the vector kernel left to the engine's steps
  bool gave_up = false;                 // a chain kept escaping and was abandoned

  ChainCounts& operator+=(const ChainCounts& other) {
    iterations += other.iterations;
    restarts += other.restarts;
    engine_iterations += other.engine_iterations;
    gave_up = gave_up || other.gave_up;
    return *this;
  }
};

enum class ChainKernel {
  kAuto,    // the vector kernel where the processor has AVX2 and FMA
  kEngine,  // the engine's ChaosStep and LyapunovStep
};

// Chains of one group run side by side.
constexpr int kChainLanes = 8;

// A chain whose orbit escapes (|xnew| + |ynew| > 1e6, the search's test)
// starts again from the standard start, with a fresh warm-up; after this
// many escapes it is given up.
constexpr std::uint64_t kMaxRestarts = 1000;

// Whether the vector kernel was built (x86-64 only) and the processor runs
// it (AVX2 and FMA).
bool VectorKernelAvailable();

// Map 1's probability as the search has it: from the maps' determinants.
// A system that is not a code (a film's frame between codes) may be given
// a probability of its own instead.
constexpr double kProbabilityOfDeterminants = -1;

// StartCandidate(s, coef), then map 1's probability `p1` when it is given
// (not below 0).
void StartSystem(SearchState& s, const std::array<double, 13>& coef, double p1);

// Runs every chain to the end of its points (at most kChainLanes at once)
// and hands the points to `sink`. `coef` holds coef[1..12] of the code, `p1`
// map 1's probability (kProbabilityOfDeterminants: the code's own).
// `progress`, when given, grows by the points handed over.
// `speed` moves the colour coordinate. `stop`, when given, is looked at
// after every batch handed over: once it is set the chains end there, their
// points not all drawn.
ChainCounts RunChains(const std::array<double, 13>& coef, double p1, std::span<const Chain> chains, ChainKernel kernel,
                      PointSink& sink, std::atomic<std::uint64_t>* progress = nullptr,
                      const ShadeSpeed& speed = ShadeSpeed{}, const std::atomic<bool>* stop = nullptr);

namespace detail {
// The two implementations behind RunChains, each for at most kChainLanes
// chains.
ChainCounts RunEngineChains(const std::array<double, 13>& coef, double p1, std::span<const Chain> chains, PointSink& sink,
                            std::atomic<std::uint64_t>* progress, const ShadeSpeed& speed,
                            const std::atomic<bool>* stop);
ChainCounts RunVectorChains(const std::array<double, 13>& coef, double p1, std::span<const Chain> chains, PointSink& sink,
                            std::atomic<std::uint64_t>* progress, const ShadeSpeed& speed,
                            const std::atomic<bool>* stop);

inline bool Stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(std::memory_order_relaxed); }
}  // namespace detail

}  // namespace ifs
