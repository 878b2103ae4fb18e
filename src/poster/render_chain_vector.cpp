// The vector kernel of the render chains: eight chains side by side, four
// to an AVX2 register, with the very arithmetic of the engine's steps (the
// method is explained with the bounds, steps/exact/bounds.h). A value the
// vector path cannot settle is worked out again, for that lane alone, by
// the engine's own expression; a lane whose separation vanishes or whose
// values leave the vector path's range has its whole iteration done again
// by the engine's ChaosStep and LyapunovStep, from its state before it. So
// every point, colour and shadow point is the engine's, at the vector speed.

#include <bit>
#include <cmath>
#include <cstring>

#include "poster/render_chain.h"
#include "steps/chaos_step.h"
#include "steps/exact/bounds.h"
#include "steps/exact/lane_tools.h"
#include "steps/exact/simd.h"
#include "steps/judgement.h"
#include "steps/lyapunov_step.h"
#include "steps/new_candidate.h"
#include "steps/step_expressions.h"

namespace ifs::detail {
namespace {

using namespace ifs::exact;
static_assert(kChainLanes == kLanes);

constexpr std::uint8_t kLaneNumbers[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr double kEscapeHint = 5e5;  // beyond this the exact escape test is asked

// The state of the lanes, laid out for vector loads. The 16-bit run
// counters and the colour are held as doubles (whole numbers, exact); the
// generator of each lane as its four xoshiro256** words.
struct Lanes {
  alignas(32) double x[kChainLanes];
  alignas(32) double y[kChainLanes];
  alignas(32) double xe[kChainLanes];
  alignas(32) double ye[kChainLanes];
  alignas(32) double second[kChainLanes];  // all bits set while map 2 is the current map
  alignas(32) double run1[kChainLanes];
  alignas(32) double run2[kChainLanes];
  alignas(32) double colour[kChainLanes];
  alignas(32) double warm[kChainLanes];    // warm-up iterations still to leave out
  alignas(32) double left[kChainLanes];    // points still to hand over
  alignas(32) double engine[kChainLanes];  // all bits set: the next iteration goes to the engine
  alignas(32) std::uint64_t rng[4][kChainLanes];
};

// Values the vector path cannot settle are worked out again one by one by
// the engine's expressions; a lane whose separation vanishes or whose
// values leave the vector path's range has its whole iteration done again
// by the engine's own ChaosStep and LyapunovStep, from its state before it.
class VectorRunner {
 public:
  VectorRunner(const std::array<double, 13>& coef, std::span<const Chain> chains, PointSink& sink,
               std::atomic<std::uint64_t>* progress)
      : sink_(sink), progress_(progress) {
    StartCandidate(engine_, coef);
    start_x_ = engine_.x;
    start_y_ = engine_.y;
    start_xe_ = engine_.xe;
    start_ye_ = engine_.ye;
    threshold_ = DrawThreshold(engine_.p1);
    for (int k = 0; k < 6; ++k) {
      map1_[k] = coef[std::size_t(1 + k)];
      map2_[k] = coef[std::size_t(7 + k)];
    }
    for (int l = 0; l < kChainLanes; ++l) {
      const bool real = std::size_t(l) < chains.size();
      const RandomWords words = WordsOf(real ? chains[std::size_t(l)].rng : Random(0));
      for (int w = 0; w < 4; ++w) lanes_.rng[w][l] = words[std::size_t(w)];
      const std::uint64_t points = real ? chains[std::size_t(l)].points : 0;
      lanes_.left[l] = double(points);
      left_ += points;
      lanes_.second[l] = MaskOf(false);
      lanes_.run1[l] = lanes_.run2[l] = lanes_.colour[l] = 0;  // as in a search's first candidate
      Restart(l);
    }
  }

  IFS_VECTOR ChainCounts Run();

 private:
  void Restart(int l) {
    lanes_.x[l] = start_x_;
    lanes_.y[l] = start_y_;
    lanes_.xe[l] = start_xe_;
    lanes_.ye[l] = start_ye_;
    lanes_.engine[l] = MaskOf(false);
    lanes_.warm[l] = double(kWarmUp);
  }

  // One lane's state, for the engine.
  struct LaneState {
    double x, y, xe, ye, second, run1, run2, colour, warm, left;
    std::uint64_t rng[4];
  };
  LaneState StateOf(int l) const {
    const Lanes& L = lanes_;
    return {L.x[l],    L.y[l],    L.xe[l],   L.ye[l],   L.second[l], L.run1[l],
            L.run2[l], L.colour[l], L.warm[l], L.left[l], {L.rng[0][l], L.rng[1][l], L.rng[2][l], L.rng[3][l]}};
  }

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
  Random engine_rng_;    // scratch: a lane's generator while the engine redoes its iteration
  double start_x_ = 0, start_y_ = 0, start_xe_ = 0, start_ye_ = 0;
  std::int64_t threshold_ = 0;  // map 2 when the draw's 53 bits exceed it
  double map1_[6] = {};
  double map2_[6] = {};
  Lanes lanes_{};
  std::uint64_t restarts_[kChainLanes] = {};
  PointBatch batch_;
  PointSink& sink_;
  std::atomic<std::uint64_t>* progress_;
  std::uint64_t left_ = 0;
  std::uint64_t handed_ = 0;
  ChainCounts counts_;
};

// One iteration of every lane: ChaosStep of the current point, ChaosStep
// of the shadow point by the same map, the rest of the Lyapunov step
// without its sum, the point with its colour into the batch.
IFS_VECTOR_INLINE void VectorRunner::Step() {
  Lanes& L = lanes_;
  const Vec x = Load(L.x);
  const Vec y = Load(L.y);
  const Vec xe = Load(L.xe);
  const Vec ye = Load(L.ye);
  Vec second = Load(L.second);
  Vec run1 = Load(L.run1);
  Vec run2 = Load(L.run2);
  Vec colour = Load(L.colour);
  Vec warm = Load(L.warm);
  Vec left = Load(L.left);
  Words s0 = LoadWords(L.rng[0]);
  Words s1 = LoadWords(L.rng[1]);
  Words s2 = LoadWords(L.rng[2]);
  Words s3 = LoadWords(L.rng[3]);

  // Map choice, only while x != xe (true when either is NaN, as in C++):
  // one draw of the lane's generator (xoshiro256**, as Random), map 2
  // when r > p1.
  const Vec draw = Compare<_CMP_NEQ_UQ>(x, xe);
  {
    const Words rotated = Rotl(s1 + (s1 << 2), 7);
    const Words bits = rotated + (rotated << 3);
    const Words t = s1 << 17;
    const Words n2 = s2 ^ s0;
    const Words n3 = s3 ^ s1;
    // r = (bits >> 11) x 2^-53 > p1 just when the whole number bits >> 11
    // is above floor(p1 x 2^53).
    const Vec above = AsDoubles(Above(bits >> 11, threshold_));
    s0 = Select(draw, s0, s0 ^ n3);
    s1 = Select(draw, s1, s1 ^ n2);
    s2 = Select(draw, s2, n2 ^ t);
    s3 = Select(draw, s3, Rotl(n3, 45));
    const Vec two = And(draw, above);
    const Vec one = AndNot(draw, above);
    const Vec next1 = Next16(run1);
    const Vec next2 = Next16(run2);
    second = Select(draw, second, two);
    run1 = Select(two, Select(one, run1, next1), Splat(170.0));
    run2 = Select(two, Select(one, run2, Splat(85.0)), next2);
    colour = Select(two, Select(one, colour, next1), next2);
  }
  const Vec plotted = Fold(colour);
  colour = FoldFolded(plotted);  // the shadow call's step

  Vec c[6];
  for (int k = 0; k < 6; ++k) c[k] = Select(second, Splat(map1_[k]), Splat(map2_[k]));
  constexpr int kAll = (1 << kChainLanes) - 1;
  // Lanes left to the engine: flagged ones, and those whose separation
  // vanishes (LyapunovStep's other branch).
  int engine = Bits(Load(L.engine));
  bool patched = false;  // some value came from the engine's expressions

  // ChaosStep of the driver and of the shadow point, by the same map. A
  // value the vector path cannot settle is worked out again by the
  // engine's expression for that lane alone.
  Vec ok_xn, ok_yn, ok_xs, ok_ys;
  Vec xnew = MapRow(x, y, c[0], c[1], c[4], ok_xn);
  Vec ynew = MapRow(x, y, c[2], c[3], c[5], ok_yn);
  Vec xs = MapRow(xe, ye, c[0], c[1], c[4], ok_xs);
  Vec ys = MapRow(xe, ye, c[2], c[3], c[5], ok_ys);
  if (Bits(And(And(ok_xn, ok_yn), And(ok_xs, ok_ys))) != kAll) {
    // About one step in six has one. The inputs are still in the lanes'
    // state, the map is known from `second`: only the results are spilled.
    patched = true;
    const int bx = ~Bits(ok_xn) & kAll, by = ~Bits(ok_yn) & kAll, bxs = ~Bits(ok_xs) & kAll, bys = ~Bits(ok_ys) & kAll;
    const int two = Bits(second);
    Spill vxn = Spilled(xnew), vyn = Spilled(ynew), vxs = Spilled(xs), vys = Spilled(ys);
    for (int bad = bx | by | bxs | bys; bad != 0; bad &= bad - 1) {
      const int l = __builtin_ctz(unsigned(bad));
      const double* m = ((two >> l) & 1) ? map2_ : map1_;
      if ((bx >> l) & 1) vxn.v[l] = MapRow(L.x[l], L.y[l], m[0], m[1], m[4]);
      if ((by >> l) & 1) vyn.v[l] = MapRow(L.x[l], L.y[l], m[2], m[3], m[5]);
      if ((bxs >> l) & 1) vxs.v[l] = MapRow(L.xe[l], L.ye[l], m[0], m[1], m[4]);
      if ((bys >> l) & 1) vys.v[l] = MapRow(L.xe[l], L.ye[l], m[2], m[3], m[5]);
    }
    xnew = Load(vxn.v);
    ynew = Load(vyn.v);
    xs = Load(vxs.v);
    ys = Load(vys.v);
  }

  // sepx = double(xs - xnew): exact when xs and xnew have the same sign and
  // lie within a factor two of each other (Sterbenz), as they do but for
  // points within about 1e-5 of an axis, and then also the 64-bit difference
  // the renormalisation reuses. Otherwise the engine's expressions take
  // over the lane's separation and shadow point.
  Vec sepx = xs - xnew;
  Vec sepy = ys - ynew;
  const int inexact_x = (~Bits(WithinTwice(xs, xnew)) & kAll) | Bits(Xor(xs, xnew));
  const int inexact_y = (~Bits(WithinTwice(ys, ynew)) & kAll) | Bits(Xor(ys, ynew));
  if ((inexact_x | inexact_y) != 0) {
    patched = true;
    const Spill vxs = Spilled(xs), vys = Spilled(ys), vxn = Spilled(xnew), vyn = Spilled(ynew);
    Spill vsx = Spilled(sepx), vsy = Spilled(sepy);
    for (int l = 0; l < kChainLanes; ++l) {
      if ((inexact_x >> l) & 1) vsx.v[l] = Difference(vxs.v[l], vxn.v[l]);
      if ((inexact_y >> l) & 1) vsy.v[l] = Difference(vys.v[l], vyn.v[l]);
    }
    sepx = Load(vsx.v);
    sepy = Load(vsy.v);
  }

  // sep2 = double(sepx^2 + sepy^2): T within 2^-64 (B(sepx^2) + B(sepy^2)
  // + |T|) of the exact value, which is below 2^-64 x 2 sep2, give or take
  // 2^-50 of it (neither square is negative).
  Vec sep2, ok_sep2;
  {
    const Vec p = sepx * sepx;
    const Vec e = ProductError(sepx, sepx, p);
    const Vec q = sepy * sepy;
    const Vec f = ProductError(sepy, sepy, q);
    Vec s, t, lo;
    FastTwoSum(Max(p, q), Min(p, q), s, t);  // both squares, neither negative
    FastTwoSum(s, (t + e) + f, sep2, lo);
    ok_sep2 = Settled(sep2, lo, sep2, 2 * kUnit);
  }

  // growth = double(sep2 x 1e10): the exact product is growth + its error,
  // T = RN64 of it is within 2^-64 B(growth).
  const Vec growth_scale = Splat(kGrowthScale);
  const Vec growth = sep2 * growth_scale;
  const Vec ok_growth = Settled(growth, ProductError(sep2, growth_scale, growth), Binade(growth), kUnit);

  // rescale = double(1 / sqrt(growth)): S = RN64(sqrt g) is off by 2^-64
  // relative at most, so 1 / S by 2^-64 g^-1/2, and T = RN64(1 / S) adds
  // 2^-64 |T|: within 2^-64 (2 |T|) of g^-1/2. One Newton step from the
  // double 1/sqrt(g) gives g^-1/2 to about 2^-101: rho = 1 - g y^2 is formed
  // from exact products (1 - P is exact, P being within 2^-50 of 1), and
  // g^-1/2 = y (1 + rho/2) up to 3/8 rho^2.
  Vec rescale, ok_rescale;
  {
    const Vec y0 = Splat(1.0) / Sqrt(growth);
    const Vec yy = y0 * y0;
    const Vec yye = ProductError(y0, y0, yy);
    const Vec p = growth * yy;
    const Vec pe = ProductError(growth, yy, p);
    Vec rho;
    IFS_EACH rho.v[i] = _mm256_fnmadd_pd(growth.v[i], yye.v[i], ((Splat(1.0) - p) - pe).v[i]);
    Vec lo;
    FastTwoSum(y0, y0 * (rho * Splat(0.5)), rescale, lo);
    ok_rescale = Settled(rescale, lo, rescale, 2 * kUnit);
  }

  // The shadow point put back 1e-5 from the new current point.
  Vec ok_xe, ok_ye;
  Vec xe_new = Renormalised(sepx, rescale, xnew, ok_xe);
  Vec ye_new = Renormalised(sepy, rescale, ynew, ok_ye);

  // A lane with any of these values unsettled, or with a separation from
  // the engine's expressions (the renormalisation reuses its 64-bit
  // difference), has them all worked out again by the engine's expressions,
  // one after the other; a growth that is not a normal number of at least
  // 2^-900 (in particular zero) leaves the whole iteration to the engine.
  const int unsettled =
      (~Bits(And(And(ok_sep2, ok_growth), And(ok_rescale, And(ok_xe, ok_ye)))) & kAll) | inexact_x | inexact_y;
  if (unsettled != 0) {
    patched = true;
    const Spill vsx = Spilled(sepx), vsy = Spilled(sepy), vxs = Spilled(xs), vys = Spilled(ys),
                vxn = Spilled(xnew), vyn = Spilled(ynew);
    Spill vx = Spilled(xe_new), vy = Spilled(ye_new);
    for (int l = 0; l < kChainLanes; ++l) {
      if (((unsettled >> l) & 1) == 0) continue;
      const double g = Growth(SquaredSeparation(vsx.v[l], vsy.v[l]));
      if (!(g >= kTiny)) {
        engine |= 1 << l;
        vx.v[l] = vxn.v[l];  // keeps the lane quiet until the engine redoes it
        vy.v[l] = vyn.v[l];
        continue;
      }
      const double r = Rescale(g);
      vx.v[l] = Renormalised(vxs.v[l], vxn.v[l], r);
      vy.v[l] = Renormalised(vys.v[l], vyn.v[l], r);
    }
    xe_new = Load(vx.v);
    ye_new = Load(vy.v);
  }
  if (patched) {
    // A repaired value may be one the vector path cannot take as an input
    // (zero is fine, tiny ones are not): that lane's next step is the engine's.
    const int out = Bits(Or(Or(OutOfRange(xnew), OutOfRange(ynew)), Or(OutOfRange(xe_new), OutOfRange(ye_new))));
    for (int bad = out; bad != 0; bad &= bad - 1) L.engine[__builtin_ctz(unsigned(bad))] = MaskOf(true);
  }
  const Vec ok = AndNot(Compare<_CMP_TRUE_UQ>(x, x), MaskFromBits(engine));

  // The point of this iteration, if it is past the warm-up and wanted.
  const Vec live = Gt(left, Splat(0.0));
  counts_.iterations += std::uint64_t(__builtin_popcount(unsigned(Bits(live))));
  const Vec warming = Gt(warm, Splat(0.0));
  const Vec emit = AndNot(live, warming);
  warm = warm - And(And(live, warming), Splat(1.0));
  left = left - And(emit, Splat(1.0));
  const Vec shown = And(And(emit, ok), plotted);
  const int slot = batch_.size;
  StoreUnaligned(batch_.x + slot, x);
  StoreUnaligned(batch_.y + slot, y);
  IFS_EACH {
    const __m128i colours = _mm256_cvttpd_epi32(shown.v[i]);
    const __m128i bytes = _mm_shuffle_epi8(colours, _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                                    -1, -1, -1));
    const int packed = _mm_cvtsi128_si32(bytes);
    std::memcpy(batch_.colour + slot + kLanesPerVec * i, &packed, 4);
  }
  std::memcpy(batch_.lane + slot, kLaneNumbers, kChainLanes);

  // Lanes for the engine: their state before this iteration, still in the
  // lanes, is kept before the new one is stored.
  LaneState redo[kChainLanes];
  if (engine != 0) {
    for (int l = 0; l < kChainLanes; ++l) {
      if ((engine >> l) & 1) redo[l] = StateOf(l);
    }
  }
  Store(L.x, xnew);
  Store(L.y, ynew);
  Store(L.xe, xe_new);
  Store(L.ye, ye_new);
  Store(L.second, second);
  Store(L.run1, run1);
  Store(L.run2, run2);
  Store(L.colour, colour);
  Store(L.warm, warm);
  Store(L.left, left);
  StoreWords(L.rng[0], s0);
  StoreWords(L.rng[1], s1);
  StoreWords(L.rng[2], s2);
  StoreWords(L.rng[3], s3);
  const int emitted = __builtin_popcount(unsigned(Bits(And(emit, ok))));
  handed_ += std::uint64_t(emitted);
  left_ -= std::uint64_t(emitted);
  const int far = Bits(Gt(Abs(xnew) + Abs(ynew), Splat(kEscapeHint))) & ~engine;
  batch_.size += kChainLanes;
  if ((engine | far) != 0) {
    for (int l = 0; l < kChainLanes; ++l) {
      if ((engine >> l) & 1) {
        ByEngine(l, redo[l]);
      } else if ((far >> l) & 1) {
        Escapes(l);
      }
    }
  }
}

// Lane l's iteration once more, by the engine's steps, from its state
// before it; its point (if due) goes to the end of the batch.
void VectorRunner::ByEngine(int l, const LaneState& before) {
  SearchState& s = engine_;
  s.x = before.x;
  s.y = before.y;
  s.xe = before.xe;
  s.ye = before.ye;
  s.mapofs = IsSet(before.second) ? 6 : 0;
  s.run1 = static_cast<std::int16_t>(before.run1);
  s.run2 = static_cast<std::int16_t>(before.run2);
  s.colour = static_cast<std::int16_t>(before.colour);
  engine_rng_ = RandomOf({before.rng[0], before.rng[1], before.rng[2], before.rng[3]});
  double warm = before.warm;
  double left = before.left;
  ChaosStep(s, engine_rng_);
  if (left > 0) {
    if (warm > 0) {
      warm -= 1;
    } else {
      left -= 1;
      const int slot = batch_.size++;
      batch_.x[slot] = s.x;
      batch_.y[slot] = s.y;
      batch_.colour[slot] = static_cast<std::uint8_t>(s.colour);
      batch_.lane[slot] = static_cast<std::uint8_t>(l);
      ++handed_;
      --left_;
    }
  }
  LyapunovStep(s, engine_rng_);
  lanes_.x[l] = s.xnew;
  lanes_.y[l] = s.ynew;
  lanes_.xe[l] = s.xe;
  lanes_.ye[l] = s.ye;
  lanes_.second[l] = MaskOf(s.mapofs == 6);
  lanes_.run1[l] = s.run1;
  lanes_.run2[l] = s.run2;
  lanes_.colour[l] = s.colour;
  lanes_.warm[l] = warm;
  lanes_.left[l] = left;
  const RandomWords words = WordsOf(engine_rng_);
  for (int w = 0; w < 4; ++w) lanes_.rng[w][l] = words[std::size_t(w)];
  lanes_.engine[l] = MaskOf(OutOfVectorRange(s.xnew) || OutOfVectorRange(s.ynew) || OutOfVectorRange(s.xe) ||
                            OutOfVectorRange(s.ye));
  ++counts_.engine_iterations;
  Escapes(l);
}

// The search's escape test on lane l's new point; a fresh start if it fails.
void VectorRunner::Escapes(int l) {
  if (!OrbitEscaped(lanes_.x[l], lanes_.y[l])) return;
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
    if (batch_.size > PointBatch::kCapacity - 2 * kChainLanes) HandOver();
  }
  if (batch_.size > 0) HandOver();
  return counts_;
}

}  // namespace

ChainCounts RunVectorChains(const std::array<double, 13>& coef, std::span<const Chain> chains, PointSink& sink,
                            std::atomic<std::uint64_t>* progress) {
  if (!VectorKernelAvailable()) return RunEngineChains(coef, chains, sink, progress);
  VectorRunner runner(coef, chains, sink, progress);
  return runner.Run();
}

}  // namespace ifs::detail
