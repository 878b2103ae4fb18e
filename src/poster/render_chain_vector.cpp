// The vector kernel of the render chains: eight chains side by side, four
// to an AVX2 register, on the orbit step of the exact core
// (steps/exact/orbit_step.h), the very arithmetic of the engine's steps. A
// value the vector path cannot settle is worked out again, for that lane
// alone, by the engine's own expression; a lane whose separation vanishes
// or whose values leave the vector path's range has its whole iteration
// done again by the engine's ChaosStep and LyapunovStep, from its state
// before it. So every point, colour and shadow point is the engine's, at
// the vector speed.

#include <bit>
#include <cmath>
#include <cstring>

#include "poster/render_chain.h"
#include "steps/chaos_step.h"
#include "steps/exact/lane_mask.h"
#include "steps/exact/lane_tools.h"
#include "steps/exact/orbit_step.h"
#include "steps/exact/simd.h"
#include "steps/judgement.h"
#include "steps/lyapunov_step.h"
#include "steps/new_candidate.h"

namespace ifs::detail {
namespace {

using namespace ifs::exact;
static_assert(kChainLanes == kLanes);

constexpr std::uint8_t kLaneNumbers[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The state of the lanes, laid out for vector loads: the orbit's, and the
// chains' own counts.
struct Lanes {
  OrbitLanes orbit;
  alignas(32) std::uint64_t shade[kChainLanes];  // the colour coordinate, c x 2^31
  alignas(32) double warm[kChainLanes];          // warm-up iterations still to leave out
  alignas(32) double left[kChainLanes];          // points still to hand over
  alignas(32) double engine[kChainLanes];        // all bits set: the next iteration goes to the engine
};

// Values the vector path cannot settle are worked out again one by one by
// the engine's expressions; a lane whose separation vanishes or whose
// values leave the vector path's range has its whole iteration done again
// by the engine's own ChaosStep and LyapunovStep, from its state before it.
class VectorRunner {
 public:
  VectorRunner(const std::array<double, 13>& coef, double p1, std::span<const Chain> chains, PointSink& sink,
               std::atomic<std::uint64_t>* progress, const ShadeSpeed& speed, const std::atomic<bool>* stop)
      : speed_(speed), sink_(sink), progress_(progress), stop_(stop) {
    StartSystem(engine_, coef, p1);
    start_x_ = engine_.x;
    start_y_ = engine_.y;
    start_xe_ = engine_.xe;
    start_ye_ = engine_.ye;
    for (int l = 0; l < kChainLanes; ++l) {
      maps_.Set(l, coef, engine_.p1);
      const bool real = std::size_t(l) < chains.size();
      const RandomWords words = WordsOf(real ? chains[std::size_t(l)].rng : Random(0));
      for (int w = 0; w < 4; ++w) lanes_.orbit.rng[w][l] = words[std::size_t(w)];
      const std::uint64_t points = real ? chains[std::size_t(l)].points : 0;
      lanes_.left[l] = double(points);
      left_ += points;
      lanes_.orbit.second[l] = MaskOf(false);
      lanes_.orbit.run1[l] = lanes_.orbit.run2[l] = lanes_.orbit.colour[l] = 0;  // as in a search's first candidate
      Restart(l);
    }
  }

  IFS_VECTOR ChainCounts Run();

 private:
  void Restart(int l) {
    lanes_.orbit.x[l] = start_x_;
    lanes_.orbit.y[l] = start_y_;
    lanes_.orbit.xe[l] = start_xe_;
    lanes_.orbit.ye[l] = start_ye_;
    lanes_.engine[l] = MaskOf(false);
    lanes_.warm[l] = double(kWarmUp);
    lanes_.shade[l] = kShadeStart;
  }

  // One lane's state, for the engine.
  struct LaneState {
    OrbitLane orbit;
    double warm, left;
    std::uint64_t shade;
  };
  LaneState StateOf(int l) const { return {LaneOf(lanes_.orbit, l), lanes_.warm[l], lanes_.left[l], lanes_.shade[l]}; }

  IFS_VECTOR_INLINE void Step();
  void ByEngine(int l, const LaneState& before);
  void Escapes(int l);
  void HandOver() {
    sink_.Take(batch_);
    if (progress_ != nullptr) progress_->fetch_add(handed_, std::memory_order_relaxed);
    handed_ = 0;
    batch_.size = 0;
  }

  SearchState engine_;  // coefficients and p1 of the code; scratch for the engine's steps
  Random engine_rng_;   // scratch: a lane's generator while the engine redoes its iteration
  double start_x_ = 0, start_y_ = 0, start_xe_ = 0, start_ye_ = 0;
  MapLanes maps_{};  // the code's maps in every lane
  ShadeSpeed speed_;
  Lanes lanes_{};
  std::uint64_t restarts_[kChainLanes] = {};
  PointBatch batch_;
  PointSink& sink_;
  std::atomic<std::uint64_t>* progress_;
  const std::atomic<bool>* stop_;
  std::uint64_t left_ = 0;
  std::uint64_t handed_ = 0;
  ChainCounts counts_;
};

// One iteration of every lane: the orbit step of the exact core (ChaosStep
// of the current point, ChaosStep of the shadow point by the same map, the
// rest of the Lyapunov step without its sum), the point with its colour
// into the batch.
IFS_VECTOR_INLINE void VectorRunner::Step() {
  Lanes& L = lanes_;
  const Vec x = Load(L.orbit.x);
  const Vec y = Load(L.orbit.y);
  Vec warm = Load(L.warm);
  Vec left = Load(L.left);
  // Lanes left to the engine: flagged ones, and those whose separation
  // vanishes (LyapunovStep's other branch).
  const OrbitNext next = OrbitStep(L.orbit, maps_, Bits(Load(L.engine)));
  const int engine = next.engine;
  // A repaired value the vector path cannot take as an input: that lane's
  // next step is the engine's.
  ForEachLane(next.out, [&](int l) { L.engine[l] = MaskOf(true); });
  const Vec ok = AndNot(Compare<_CMP_TRUE_UQ>(x, x), MaskFromBits(engine));

  // The point of this iteration, if it is past the warm-up and wanted.
  const Vec live = Gt(left, Splat(0.0));
  counts_.iterations += std::uint64_t(__builtin_popcount(unsigned(Bits(live))));
  const Vec warming = Gt(warm, Splat(0.0));
  const Vec emit = AndNot(live, warming);
  warm = warm - And(And(live, warming), Splat(1.0));
  left = left - And(emit, Splat(1.0));
  const Vec shown = And(And(emit, ok), next.plotted);
  const int slot = batch_.size;
  StoreUnaligned(batch_.x + slot, x);
  StoreUnaligned(batch_.y + slot, y);
  IFS_EACH {
    const __m128i colours = _mm256_cvttpd_epi32(shown.v[i]);
    const __m128i bytes =
        _mm_shuffle_epi8(colours, _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    const int packed = _mm_cvtsi128_si32(bytes);
    std::memcpy(batch_.colour + slot + kLanesPerVec * i, &packed, 4);
  }
  std::memcpy(batch_.lane + slot, kLaneNumbers, kChainLanes);

  // The colour coordinate: the palette entry of the one the point was made
  // with, then the move toward the end of this iteration's map.
  Words moved;
  {
    const Words shade = LoadWords(L.shade);
    const __m256i keep = _mm256_set1_epi64x(std::int64_t(speed_.keep));
    const __m256i first = _mm256_set1_epi64x(std::int64_t(speed_.first));
    const __m256i second = _mm256_set1_epi64x(std::int64_t(speed_.second));
    const __m256i low_words = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    IFS_EACH {
      const __m256i entry = _mm256_min_epu32(_mm256_srli_epi64(shade.v[i], 23), _mm256_set1_epi64x(255));
      const __m128i entries = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(entry, low_words));
      const int packed = _mm_cvtsi128_si32(
          _mm_shuffle_epi8(entries, _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)));
      std::memcpy(batch_.shade + slot + kLanesPerVec * i, &packed, 4);
      const __m256i kept = _mm256_srli_epi64(_mm256_mul_epu32(shade.v[i], keep), 31);
      const __m256i by_second = _mm256_castpd_si256(next.second.v[i]);
      moved.v[i] = _mm256_add_epi64(
          kept, _mm256_or_si256(_mm256_and_si256(by_second, second), _mm256_andnot_si256(by_second, first)));
    }
  }

  // Lanes for the engine: their state before this iteration, still in the
  // lanes, is kept before the new one is stored.
  LaneState redo[kChainLanes];
  ForEachLane(engine, [&](int l) { redo[l] = StateOf(l); });
  StoreOrbit(L.orbit, next);
  StoreWords(L.shade, moved);
  Store(L.warm, warm);
  Store(L.left, left);
  const int emitted = __builtin_popcount(unsigned(Bits(And(emit, ok))));
  handed_ += std::uint64_t(emitted);
  left_ -= std::uint64_t(emitted);
  const int far = Bits(Gt(Abs(next.x) + Abs(next.y), Splat(kEscapeHint))) & ~engine;
  batch_.size += kChainLanes;
  ForEachLane(engine | far, [&](int l) {
    if ((engine >> l) & 1) {
      ByEngine(l, redo[l]);
    } else {
      Escapes(l);
    }
  });
}

// Lane l's iteration once more, by the engine's steps, from its state
// before it; its point (if due) goes to the end of the batch.
void VectorRunner::ByEngine(int l, const LaneState& before) {
  SearchState& s = engine_;
  ToEngine(before.orbit, s, engine_rng_);
  double warm = before.warm;
  double left = before.left;
  ChaosStep(s, engine_rng_);
  lanes_.shade[l] = NextShade(before.shade, s.mapofs == 6, speed_);
  if (left > 0) {
    if (warm > 0) {
      warm -= 1;
    } else {
      left -= 1;
      const int slot = batch_.size++;
      batch_.x[slot] = s.x;
      batch_.y[slot] = s.y;
      batch_.colour[slot] = static_cast<std::uint8_t>(s.colour);
      batch_.shade[slot] = ShadeEntry(before.shade);
      batch_.lane[slot] = static_cast<std::uint8_t>(l);
      ++handed_;
      --left_;
    }
  }
  LyapunovStep(s, engine_rng_);
  s.x = s.xnew;  // the end of the search's CheckStep
  s.y = s.ynew;
  FromEngine(lanes_.orbit, l, s, engine_rng_);
  lanes_.warm[l] = warm;
  lanes_.left[l] = left;
  lanes_.engine[l] = MaskOf(!OrbitInVectorRange(s));
  ++counts_.engine_iterations;
  Escapes(l);
}

// The search's escape test on lane l's new point; a fresh start if it fails.
void VectorRunner::Escapes(int l) {
  if (!OrbitEscaped(lanes_.orbit.x[l], lanes_.orbit.y[l])) return;
  if (lanes_.left[l] > 0) {
    if (++restarts_[l] > kMaxRestarts) {
      counts_.gave_up = true;
      left_ -= std::uint64_t(lanes_.left[l]);
      lanes_.left[l] = 0;
    } else {
      ++counts_.restarts;
    }
  }
  Restart(l);
}

IFS_VECTOR ChainCounts VectorRunner::Run() {
  static_assert(PointBatch::kCapacity >= 4 * kChainLanes);
  while (left_ > 0) {
    Step();
    if (batch_.size > PointBatch::kCapacity - 2 * kChainLanes) {
      HandOver();
      if (Stopped(stop_)) return counts_;
    }
  }
  if (batch_.size > 0) HandOver();
  return counts_;
}

}  // namespace

ChainCounts RunVectorChains(const std::array<double, 13>& coef, double p1, std::span<const Chain> chains, PointSink& sink,
                            std::atomic<std::uint64_t>* progress, const ShadeSpeed& speed,
                            const std::atomic<bool>* stop) {
  if (!VectorKernelAvailable()) return RunEngineChains(coef, p1, chains, sink, progress, speed, stop);
  VectorRunner runner(coef, p1, chains, sink, progress, speed, stop);
  return runner.Run();
}

}  // namespace ifs::detail
