// The vector kernel of the frames' measurement: up to eight codes side by
// side, each lane with its own maps, on the orbit step of the exact core
// (steps/exact/orbit_step.h) followed by the dimension's reference draw,
// as the search's lanes draw it. A lane whose separation vanishes or whose
// values leave the vector path's range has its iteration done again by the
// engine's own ChaosStep, LyapunovStep and DimensionStep, from its state
// before it. The current points from iteration 1001 on go, a few hundred
// at a time, to each lane's box gatherer.

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "film/orbit_framing.h"
#include "poster/render_chain.h"
#include "search/trimmed_box.h"
#include "state/constants.h"
#include "steps/chaos_step.h"
#include "steps/dimension_step.h"
#include "steps/exact/lane_mask.h"
#include "steps/exact/lane_tools.h"
#include "steps/exact/orbit_step.h"
#include "steps/exact/simd.h"
#include "steps/judgement.h"
#include "steps/lyapunov_step.h"
#include "steps/new_candidate.h"

namespace ifs::film::detail {
namespace {

using namespace ifs::exact;
static_assert(kFramingLanes == std::size_t(kLanes));

constexpr int kBuffered = 512;      // points of each lane handed to its gatherer at once
constexpr int kCancelEvery = 4096;  // iterations between looks at the cancel flag
// The points the search plots: the current points of iterations 1001 to
// 201001, the last that of the acceptance.
constexpr std::uint64_t kAccepted = std::uint64_t(ACCEPT_AFTER) + 1;
constexpr std::uint64_t kPlotted = kAccepted - std::uint64_t(kSetupAt);

class FramingRunner {
 public:
  FramingRunner(std::span<const std::array<double, 13>> codes, const Random& rng, double frame_share,
                std::span<const double> p1s);

  // False when cancelled.
  IFS_VECTOR bool Run(const std::atomic<bool>* cancel);
  std::vector<OrbitFraming> Results() &&;

 private:
  IFS_VECTOR_INLINE void Plot();
  IFS_VECTOR_INLINE void Step();
  void ByEngine(int l, const OrbitLane& before);
  void Escaped(int l);
  void HandOver(int l) {
    gatherers_[std::size_t(l)].Add({xs_[l], std::size_t(buffered_)}, {ys_[l], std::size_t(buffered_)});
  }
  void Restart(int l) {
    orbit_.x[l] = start_.x;
    orbit_.y[l] = start_.y;
    orbit_.xe[l] = start_.xe;
    orbit_.ye[l] = start_.ye;
    engine_flags_[l] = MaskOf(false);
  }

  OrbitLanes orbit_{};
  MapLanes maps_{};
  alignas(32) double engine_flags_[kLanes] = {};  // all bits set: the next iteration goes to the engine
  SearchState engine_[kLanes];                    // each lane's code and p1; scratch for the engine's steps
  Random engine_rng_;                             // scratch: a lane's generator while the engine redoes its iteration
  SearchState start_;                             // the standard start
  double n_ = 1;                                  // the iteration every lane is in
  std::size_t codes_;
  int measuring_ = 0;  // lanes whose orbit has not escaped (the others start again, unmeasured)
  double frame_share_;
  alignas(32) double xs_[kLanes][kBuffered];
  alignas(32) double ys_[kLanes][kBuffered];
  int buffered_ = 0;
  std::vector<TrimmedBoxGatherer> gatherers_;
  OrbitFraming results_[kLanes];
};

FramingRunner::FramingRunner(std::span<const std::array<double, 13>> codes, const Random& rng, double frame_share,
                             std::span<const double> p1s)
    : codes_(codes.size()), frame_share_(frame_share) {
  StartCandidate(start_, codes[0]);
  for (int l = 0; l < kLanes; ++l) {
    // Lanes without a code of their own run the first one, unmeasured.
    const std::size_t k = std::size_t(l) < codes_ ? std::size_t(l) : 0;
    const std::array<double, 13>& coef = codes[k];
    StartSystem(engine_[l], coef, p1s.empty() ? kProbabilityOfDeterminants : p1s[k]);
    maps_.Set(l, coef, engine_[l].p1);
    FromEngine(orbit_, l, engine_[l], rng);
    engine_flags_[l] = MaskOf(!OrbitInVectorRange(engine_[l]));
    gatherers_.emplace_back(kPlotted, frame_share);
  }
  measuring_ = (1 << codes_) - 1;
}

// The current points, from iteration 1001 on, into the lanes' buffers.
IFS_VECTOR_INLINE void FramingRunner::Plot() {
  if (!(n_ > kSetupAt)) return;
  if (buffered_ == kBuffered) {
    ForEachLane(measuring_, [&](int l) { HandOver(l); });
    buffered_ = 0;
  }
  const Spill x = Spilled(Load(orbit_.x)), y = Spilled(Load(orbit_.y));
  for (int l = 0; l < kLanes; ++l) {
    xs_[l][buffered_] = x.v[l];
    ys_[l][buffered_] = y.v[l];
  }
  ++buffered_;
}

// One iteration of every lane after its point is plotted: the orbit step
// (ChaosStep of the current point and of the shadow point by the same map,
// the rest of the Lyapunov step without its sum), the dimension's draw of
// its reference point from iteration 201 on, the escape test.
IFS_VECTOR_INLINE void FramingRunner::Step() {
  const Vec x = Load(orbit_.x);
  OrbitNext next = OrbitStep(orbit_, maps_, Bits(Load(engine_flags_)));
  if (n_ > kDimensionFrom) DrawBits(Compare<_CMP_TRUE_UQ>(x, x), next.rng);
  const int engine = next.engine;
  OrbitLane redo[kLanes];
  ForEachLane(engine, [&](int l) { redo[l] = LaneOf(orbit_, l); });
  StoreOrbit(orbit_, next);
  Store(engine_flags_, MaskFromBits(next.out));
  const int far = Bits(Gt(Abs(next.x) + Abs(next.y), Splat(kEscapeHint))) & ~engine;
  ForEachLane(engine | far, [&](int l) {
    if ((engine >> l) & 1) ByEngine(l, redo[l]);
    if (OrbitEscaped(orbit_.x[l], orbit_.y[l])) Escaped(l);
  });
}

// Lane l's iteration once more, by the engine's steps, from its state
// before it.
void FramingRunner::ByEngine(int l, const OrbitLane& before) {
  SearchState& s = engine_[l];
  ToEngine(before, s, engine_rng_);
  s.n = n_;
  ChaosStep(s, engine_rng_);
  LyapunovStep(s, engine_rng_);
  DimensionStep(s, engine_rng_);  // for its draw: its counts are not kept
  s.x = s.xnew;                   // the end of the search's CheckStep
  s.y = s.ynew;
  FromEngine(orbit_, l, s, engine_rng_);
  engine_flags_[l] = MaskOf(!OrbitInVectorRange(s));
}

// Lane l's orbit escaped in this iteration: its measurement ends with the
// points plotted so far, and the lane starts again, unmeasured, so that
// its values stay those of a real orbit.
void FramingRunner::Escaped(int l) {
  if ((measuring_ >> l) & 1) {
    results_[l].escaped = true;
    results_[l].iterations = std::uint64_t(n_);
    HandOver(l);
    measuring_ &= ~(1 << l);
  }
  Restart(l);
}

IFS_VECTOR bool FramingRunner::Run(const std::atomic<bool>* cancel) {
  for (int since = 0; n_ <= ACCEPT_AFTER && measuring_ != 0; n_ += 1) {
    Plot();
    Step();
    if (++since == kCancelEvery) {
      since = 0;
      if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return false;
    }
  }
  if (measuring_ != 0) {
    Plot();  // iteration 201001's point, and its acceptance
    ForEachLane(measuring_, [&](int l) {
      HandOver(l);
      results_[l].iterations = kAccepted;
    });
  }
  return true;
}

std::vector<OrbitFraming> FramingRunner::Results() && {
  std::vector<OrbitFraming> framings(codes_);
  for (std::size_t l = 0; l < codes_; ++l) {
    framings[l] = results_[l];
    framings[l].frame = TrimmedBoxes(std::move(gatherers_[l])).Box(frame_share_);
  }
  return framings;
}

}  // namespace

std::vector<OrbitFraming> FrameOrbitsInLanes(std::span<const std::array<double, 13>> codes, const Random& rng,
                                             double frame_share, const std::atomic<bool>* cancel,
                                             std::span<const double> p1s) {
  if (codes.empty()) return {};
  const std::size_t count = std::min(codes.size(), kFramingLanes);
  auto runner = std::make_unique<FramingRunner>(codes.first(count), rng, frame_share,
                                                p1s.empty() ? p1s : p1s.first(count));
  if (!runner->Run(cancel)) return std::vector<OrbitFraming>(codes.size());
  return std::move(*runner).Results();
}

}  // namespace ifs::film::detail
