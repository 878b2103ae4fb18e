// The search lanes' kernel: one iteration of up to eight searches at once,
// in the engine's order. The orbit step is the exact core's, shared with
// the poster's chains; then the box, the plotted pixel, the Lyapunov sum
// and test, the dimension's draw, counts and estimate, and the checks.
// Stored values are the engine's bits (proved by a bound, or worked out
// again by the engine's expression for that lane); a value that is only
// compared (a pixel's rounding, a squared distance, the Lyapunov estimate
// at its test) is used where a margin far beyond its rounding decides the
// comparison, and otherwise the whole iteration goes to Iterate.

#include "search/lane_kernel.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "search/search_driver.h"
#include "state/constants.h"
#include "steps/exact/lane_mask.h"
#include "steps/exact/lane_tools.h"
#include "steps/exact/log.h"
#include "steps/exact/orbit_step.h"
#include "steps/exact/simd.h"
#include "steps/step_expressions.h"

namespace ifs {
namespace {

using namespace exact;
static_assert(kSearchLanes == kLanes);

// The pixel: v = RN(RN(x - xl) x xscale), xscale = RN(W / RN(xh - xl)), is
// within 4 x 2^-53 (relative) of (x - xl) W / (xh - xl), the x87 value
// within 4 x 2^-64; inside the window v <= W < 1024, so the two are less
// than 2^-40.9 apart, and they round to the same whole number unless v is
// within 2^-40 of a half.
constexpr double kPixelRoom = 0.5 - 0x1p-40;

// A squared distance from the reference point: dx and dy as doubles, their
// squares and sum, within 4.01 x 2^-53 (relative) of the exact value, the
// engine's dist2 (dx and dy rounded twice) within 3.01 x 2^-53 of it, give
// or take 2^-1072 where a value falls below the normal numbers. Compared
// as d2 (1 +- 2^-48) +- 2^-1000 with the thresholds, it is decided as the
// engine decides it.
constexpr double kDistanceSlack = 0x1p-48;
constexpr double kDistanceFloor = 0x1p-1000;

// The reference point's draw: r < 0.02 just when the whole number r x 2^53
// is below 0.02 x 2^53, itself a whole number (0.02 is a float).
constexpr std::int64_t kReferenceDraw = std::int64_t(kReferenceRate * 0x1p53);
static_assert(double(kReferenceDraw) == kReferenceRate * 0x1p53);

// The Lyapunov test from iteration 999, lyap > L (L = -0.2, or a tighter
// bound below it), cannot hold when p + |p| 2^-48 < r, p = RN(lsum x
// 0.721347) and r = RN(n L): both are within 2^-53 of their exact values
// P and R, and p < r < 0 then gives P < R - 2^-50 |R|, so that P / n is
// below L by 2^-50 |L| at least, where the engine's lyap, within 2^-52.9
// of P / n, cannot reach L.
constexpr double kLyapunovSlack = 0x1p-48;

// dist2 < T for a double dist2 and a long double T just when dist2 is
// below the least double not below T.
double LeastDoubleNotBelow(long double t) {
  double d = double(t);
  if (static_cast<long double>(d) < t) d = std::nextafter(d, INFINITY);
  return d;
}

}  // namespace

struct KernelLanes {
  OrbitLanes orbit;
  MapLanes maps;
  alignas(32) double n[kLanes];
  alignas(32) double lsum[kLanes];
  alignas(32) double nsmall[kLanes];
  alignas(32) double nlarge[kLanes];
  alignas(32) double dim[kLanes];
  alignas(32) double xp[kLanes];
  alignas(32) double yp[kLanes];
  alignas(32) double xmin[kLanes];
  alignas(32) double xmax[kLanes];
  alignas(32) double ymin[kLanes];
  alignas(32) double ymax[kLanes];
  // Fixed for a candidate: the plot window, the scales of the pixel
  // formulas, and the dimension's two thresholds.
  alignas(32) double xl[kLanes];
  alignas(32) double xh[kLanes];
  alignas(32) double yl[kLanes];
  alignas(32) double yh[kLanes];
  alignas(32) double xscale[kLanes];
  alignas(32) double yscale[kLanes];
  alignas(32) double large[kLanes];
  alignas(32) double small[kLanes];
  alignas(32) double dim_min[kLanes];  // the search's bounds of the test from iteration 999
  alignas(32) double lyap_max[kLanes];
  alignas(32) double engine[kLanes];  // all bits set: the next iteration is Iterate's
  SearchContext* ctx[kLanes] = {};
  alignas(32) double graphics[kLanes];  // all bits set while the lane's screen is in graphics mode
  Screen* screen[kLanes] = {};
  Keyboard* keyboard[kLanes] = {};
  std::uint64_t engine_iterations[kLanes] = {};
  int attached = 0;
  int moved = 0;  // lanes whose record is behind them
  const LogTable* log = nullptr;
};

namespace {

// Lane l from its record: the state, and what is fixed for the candidate.
void LoadLane(KernelLanes& L, int l) {
  SearchContext& ctx = *L.ctx[l];
  const SearchState& s = ctx.s;
  FromEngine(L.orbit, l, s, ctx.rng);
  L.maps.Set(l, s.coef, s.p1);
  L.n[l] = s.n;
  L.lsum[l] = s.lsum;
  L.nsmall[l] = s.nsmall;
  L.nlarge[l] = s.nlarge;
  L.dim[l] = s.dim;
  L.xp[l] = s.xp;
  L.yp[l] = s.yp;
  L.xmin[l] = s.xmin;
  L.xmax[l] = s.xmax;
  L.ymin[l] = s.ymin;
  L.ymax[l] = s.ymax;
  L.xl[l] = s.xl;
  L.xh[l] = s.xh;
  L.yl[l] = s.yl;
  L.yh[l] = s.yh;
  // Meaningless before iteration 1000 (the old window, or none), unused then.
  L.xscale[l] = double(ctx.platform.screen.GetMaxX()) / (s.xh - s.xl);
  L.yscale[l] = double(ctx.platform.screen.GetMaxY()) / (s.yh - s.yl);
  L.large[l] = LeastDoubleNotBelow(static_cast<long double>(s.d2max) * kLargeRadius2);
  L.small[l] = LeastDoubleNotBelow(static_cast<long double>(s.d2max) * kSmallRadius2);
  L.dim_min[l] = ctx.options.thresholds.dim_min;
  L.lyap_max[l] = ctx.options.thresholds.lyap_max;
  L.engine[l] = MaskOf(!OrbitInVectorRange(s));
  L.graphics[l] = MaskOf(ctx.platform.screen.InGraphics() && ctx.platform.screen.GetMaxX() == Screen::kWidth - 1 &&
                         ctx.platform.screen.GetMaxY() == Screen::kHeight - 1);
  L.screen[l] = &ctx.platform.screen;
  L.keyboard[l] = &ctx.platform.keyboard;
  L.moved &= ~(1 << l);
}

// Lane l into its record, as the engine's steps would have left it at the
// end of an iteration: xnew is then x, and lyap the estimate of the
// iteration just done.
void WriteBackLane(KernelLanes& L, int l) {
  SearchContext& ctx = *L.ctx[l];
  SearchState& s = ctx.s;
  ToEngine(LaneOf(L.orbit, l), s, ctx.rng);
  s.n = L.n[l];
  s.lsum = L.lsum[l];
  s.nsmall = L.nsmall[l];
  s.nlarge = L.nlarge[l];
  s.dim = L.dim[l];
  s.xp = L.xp[l];
  s.yp = L.yp[l];
  s.xmin = L.xmin[l];
  s.xmax = L.xmax[l];
  s.ymin = L.ymin[l];
  s.ymax = L.ymax[l];
  s.xnew = s.x;
  s.ynew = s.y;
  s.lyap = LyapunovEstimate(s.lsum, s.n - 1);
  L.moved &= ~(1 << l);
}

// A free lane is computed with the others; it copies an attached one, so
// that its values stay those of a real orbit.
void MirrorFree(KernelLanes& L) {
  const int free = ~L.attached & kAllLanes;
  if (L.attached == 0 || free == 0) return;
  const int from = std::countr_zero(unsigned(L.attached));
  for (double* a :
       {L.orbit.x, L.orbit.y, L.orbit.xe, L.orbit.ye, L.orbit.second, L.orbit.run1, L.orbit.run2, L.orbit.colour,
        L.n,       L.lsum,    L.nsmall,   L.nlarge,   L.dim,          L.xp,         L.yp,         L.xmin,
        L.xmax,    L.ymin,    L.ymax,     L.xl,       L.xh,           L.yl,         L.yh,         L.xscale,
        L.yscale,  L.large,   L.small,    L.dim_min,  L.lyap_max,     L.graphics}) {
    ForEachLane(free, [&](int l) { a[l] = a[from]; });
  }
  ForEachLane(free, [&](int l) {
    for (int w = 0; w < 4; ++w) L.orbit.rng[w][l] = L.orbit.rng[w][from];
    for (int k = 0; k < 6; ++k) {
      L.maps.c[0][k][l] = L.maps.c[0][k][from];
      L.maps.c[1][k][l] = L.maps.c[1][k][from];
    }
    L.maps.threshold[l] = L.maps.threshold[from];
    L.engine[l] = MaskOf(false);
  });
}

// The parts of one iteration of the lanes (LaneKernel::Step puts them
// together). Each adds to `engine` the lanes whose iteration it leaves to
// Iterate; `live` are the attached lanes.

// The iterations Iterate does whatever the values: the set-ups of
// iterations 200 (d2max and the first reference point) and 1000 (the
// screen), the end of a candidate in iteration 201001, and lanes flagged
// by the step before.
IFS_VECTOR_INLINE int IterateAnyway(const KernelLanes& L, Vec n, int live, int refused) {
  const Vec set_up = Or(Eq(n, Splat(kDimensionFrom)), Eq(n, Splat(kSetupAt)));
  return (Bits(Or(Or(set_up, Gt(n, Splat(ACCEPT_AFTER))), Load(L.engine))) | refused) & live;
}

// CollectBounds, iterations 100 to 1000: exact comparisons.
struct BoxLanes {
  Vec xmin, xmax, ymin, ymax;
};
IFS_VECTOR_INLINE BoxLanes CollectBoundsLanes(const KernelLanes& L, Vec n, Vec x, Vec y) {
  const Vec box = And(Ge(n, Splat(kBoxFrom)), Le(n, Splat(kBoxUntil)));
  BoxLanes b{Load(L.xmin), Load(L.xmax), Load(L.ymin), Load(L.ymax)};
  b.xmin = Select(And(box, Lt(x, b.xmin)), b.xmin, x);
  b.xmax = Select(And(box, Gt(x, b.xmax)), b.xmax, x);
  b.ymin = Select(And(box, Lt(y, b.ymin)), b.ymin, y);
  b.ymax = Select(And(box, Gt(y, b.ymax)), b.ymax, y);
  return b;
}

// The points the lanes draw: where on the screen, in which colour.
struct PixelLanes {
  int drawn = 0;  // lanes whose point is drawn
  alignas(16) std::int32_t pixel[kLanes];
  alignas(16) std::int32_t shade[kLanes];
};

// PlotStep from iteration 1001: the window test is exact; a pixel whose
// rounding the vector path cannot be sure of is Iterate's. Inside the
// window, 0 < v < W (1 + 2^-50) rounds to 0..W: the point is on the
// screen, which the set-up left in graphics mode (DrawPoint's tests, made
// once when the lane is loaded).
IFS_VECTOR_INLINE void PlotLanes(const KernelLanes& L, Vec n, Vec x, Vec y, Vec plotted, int live, int& engine,
                                 PixelLanes& out) {
  const Vec xl = Load(L.xl), xh = Load(L.xh), yl = Load(L.yl), yh = Load(L.yh);
  const Vec inside = And(And(Gt(n, Splat(kSetupAt)), And(Lt(xl, x), Lt(x, xh))), And(Lt(yl, y), Lt(y, yh)));
  const Vec vx = (x - xl) * Load(L.xscale);
  const Vec vy = (yh - y) * Load(L.yscale);
  const Vec px = RoundEven(vx), py = RoundEven(vy);
  const Vec unsure_pixel = Or(Gt(Abs(vx - px), Splat(kPixelRoom)), Gt(Abs(vy - py), Splat(kPixelRoom)));
  engine |= Bits(And(inside, unsure_pixel)) & live;
  out.drawn = Bits(And(inside, Load(L.graphics))) & live;
  IFS_EACH {
    const __m128i column = _mm256_cvtpd_epi32(px.v[i]), row = _mm256_cvtpd_epi32(py.v[i]);
    _mm_store_si128(reinterpret_cast<__m128i*>(out.pixel + kLanesPerVec * i),
                    _mm_add_epi32(_mm_mullo_epi32(row, _mm_set1_epi32(Screen::kWidth)), column));
    _mm_store_si128(reinterpret_cast<__m128i*>(out.shade + kLanesPerVec * i), _mm256_cvtpd_epi32(plotted.v[i]));
  }
}

// LyapunovStep's sum, settled or the engine's expression (logl) for the
// lanes in `lanes`.
IFS_VECTOR_INLINE Vec SumLanes(const KernelLanes& L, Vec growth, int lanes, int refused) {
  Vec ok_sum;
  Vec lsum = LyapunovSum(growth, Load(L.lsum), *L.log, ok_sum);
  if (const int resum = (~Bits(ok_sum) | refused) & lanes; resum != 0) {
    Spill sum = Spilled(lsum);
    const Spill g = Spilled(growth);
    ForEachLane(resum, [&](int l) { sum.v[l] = ifs::LyapunovSum(g.v[l], L.lsum[l]); });
    lsum = Load(sum.v);
  }
  return lsum;
}

// The dimension's state after the step.
struct DimensionLanes {
  Vec xp, yp;  // the reference point
  Vec nlarge, nsmall, dim;
};

// DimensionStep from iteration 201: the reference draw (after the map's),
// the new point's squared distance from the reference point, compared
// with the two thresholds where the margin decides, the counts and the
// estimate (the engine's expression, for the lanes in `lanes` whose small
// count grew). The old shadow point (xe, ye) is where LyapunovStep leaves
// x and y, the reference point a hit takes.
IFS_VECTOR_INLINE DimensionLanes DimensionStepLanes(const KernelLanes& L, Vec n, Vec xe, Vec ye, OrbitNext& next,
                                                    int live, int& engine) {
  DimensionLanes d;
  const Vec counting = Gt(n, Splat(kDimensionFrom));
  const Words draw = DrawBits(counting, next.rng);
  const Vec hit = AndNot(counting, AsDoubles(Above(draw, kReferenceDraw - 1)));
  d.xp = Select(hit, Load(L.xp), xe);
  d.yp = Select(hit, Load(L.yp), ye);
  const Vec dx = next.x - d.xp, dy = next.y - d.yp;
  const Vec d2 = dx * dx + dy * dy;
  const Vec up = MulAdd(d2, Splat(1 + kDistanceSlack), Splat(kDistanceFloor));
  const Vec down = MulAdd(d2, Splat(1 - kDistanceSlack), Splat(-kDistanceFloor));
  const Vec large = Load(L.large), small = Load(L.small);
  const Vec in_large = Lt(up, large), in_small = Lt(up, small);
  const Vec sure = And(Or(in_large, Ge(down, large)), Or(in_small, Ge(down, small)));
  engine |= Bits(AndNot(counting, sure)) & live;
  d.nlarge = Load(L.nlarge) + And(And(counting, in_large), Splat(1.0));
  d.nsmall = Load(L.nsmall) + And(And(counting, in_small), Splat(1.0));
  d.dim = Load(L.dim);
  if (const int grew = Bits(And(counting, in_small)) & live & ~engine; grew != 0) {
    Spill dim = Spilled(d.dim);
    const Spill large_count = Spilled(d.nlarge), small_count = Spilled(d.nsmall);
    ForEachLane(grew, [&](int l) { dim.v[l] = ifs::DimensionEstimate(large_count.v[l], small_count.v[l]); });
    d.dim = Load(dim.v);
  }
  return d;
}

// The checks: the lanes that may escape (returned), and those that fail
// (or may fail) the tests from iteration 999, are Iterate's.
IFS_VECTOR_INLINE int CheckLanes(const KernelLanes& L, Vec n, Vec lsum, Vec dim, const OrbitNext& next, int live,
                                 int& engine) {
  const Vec p = lsum * Splat(kBitsPerNat2);
  const Vec stable_not = Lt(MulAdd(Abs(p), Splat(kLyapunovSlack), p), n * Load(L.lyap_max));
  const Vec fails = AndNot(Gt(n, Splat(TEST_FROM)), And(Ge(dim, Load(L.dim_min)), stable_not));
  const Vec far = Gt(Abs(next.x) + Abs(next.y), Splat(kEscapeHint));
  engine |= Bits(Or(fails, far)) & live;
  return Bits(far);
}

// The new state of every lane stored; first the records of Iterate's lanes
// get the state before this iteration, still in the lanes.
IFS_VECTOR_INLINE void StoreLanes(KernelLanes& L, Vec n, const OrbitNext& next, Vec lsum, const BoxLanes& box,
                                  const DimensionLanes& d, int engine, int vector) {
  ForEachLane(engine & L.moved, [&](int l) { WriteBackLane(L, l); });
  StoreOrbit(L.orbit, next);
  Store(L.n, n + Splat(1.0));
  Store(L.lsum, lsum);
  Store(L.nsmall, d.nsmall);
  Store(L.nlarge, d.nlarge);
  Store(L.dim, d.dim);
  Store(L.xp, d.xp);
  Store(L.yp, d.yp);
  Store(L.xmin, box.xmin);
  Store(L.xmax, box.xmax);
  Store(L.ymin, box.ymin);
  Store(L.ymax, box.ymax);
  Store(L.engine, MaskFromBits(next.out));  // values the vector path cannot take next time
  L.moved |= vector;
}

// The vector path's lanes after their iteration: their pixels, then their
// key polls. Returns the lanes whose search is to quit.
IFS_VECTOR_INLINE int DrawAndPoll(KernelLanes& L, Vec n, const PixelLanes& pixels, int vector) {
  ForEachLane(pixels.drawn & vector, [&](int l) {
    L.screen[l]->DrawKnownPoint(std::size_t(pixels.pixel[l]), static_cast<std::uint8_t>(pixels.shade[l]));
  });
  const Spill n_now = Spilled(n);
  int left = 0;
  ForEachLane(vector, [&](int l) {
    SearchContext& ctx = *L.ctx[l];
    ctx.s.n = n_now.v[l];  // for whoever the poll lets look at the search's progress
    if (!L.keyboard[l]->PollKey().empty() || ctx.stop) {
      WriteBackLane(L, l);
      ctx.s.state = STATE_QUIT;
      left |= 1 << l;
    }
  });
  return left;
}

// Iterate's iterations. Returns the lanes whose candidate ended.
int IterateLanes(KernelLanes& L, int engine) {
  int left = 0;
  ForEachLane(engine, [&](int l) {
    SearchContext& ctx = *L.ctx[l];
    Iterate(ctx);
    ++L.engine_iterations[l];
    if (ctx.s.state == STATE_ITERATE) {
      LoadLane(L, l);
    } else {
      left |= 1 << l;
    }
  });
  return left;
}

}  // namespace

// The lanes start zero; a free lane takes the values of an attached one
// (MirrorFree) before any step computes it.
LaneKernel::LaneKernel(LaneFaults* faults) : lanes_(std::make_unique<KernelLanes>()), faults_(faults) {
  lanes_->log = &KernelLogTable();
}

LaneKernel::~LaneKernel() = default;

int LaneKernel::attached() const { return lanes_->attached; }
std::uint64_t LaneKernel::engine_iterations(int l) const { return lanes_->engine_iterations[l]; }

void LaneKernel::Attach(int l, SearchContext& ctx) {
  lanes_->ctx[l] = &ctx;
  lanes_->attached |= 1 << l;
  LoadLane(*lanes_, l);
  MirrorFree(*lanes_);
}

void LaneKernel::Sync(int l) {
  if ((lanes_->moved >> l) & 1) WriteBackLane(*lanes_, l);
}

void LaneKernel::Detach(int l) {
  Sync(l);
  lanes_->attached &= ~(1 << l);
  lanes_->ctx[l] = nullptr;
  MirrorFree(*lanes_);
}

IFS_VECTOR int LaneKernel::Step() {
  KernelLanes& L = *lanes_;
  const int live = L.attached;
  if (live == 0) return 0;
  const LaneRefusals refused = faults_ != nullptr ? faults_->Next() : LaneRefusals{};
  const Vec n = Load(L.n);
  const Vec x = Load(L.orbit.x);
  const Vec y = Load(L.orbit.y);
  const Vec xe = Load(L.orbit.xe);
  const Vec ye = Load(L.orbit.ye);

  int engine = IterateAnyway(L, n, live, refused.iteration);
  // ChaosStep, and the LyapunovStep's shadow point (exact core).
  OrbitNext next = OrbitStep(L.orbit, L.maps, engine, live & ~engine, refused.orbit);
  engine = next.engine & live;
  const BoxLanes box = CollectBoundsLanes(L, n, x, y);
  PixelLanes pixels;
  PlotLanes(L, n, x, y, next.plotted, live, engine, pixels);
  const Vec lsum = SumLanes(L, next.growth, live & ~engine, refused.lyapunov);
  const DimensionLanes dimension = DimensionStepLanes(L, n, xe, ye, next, live, engine);
  const int far = CheckLanes(L, n, lsum, dimension.dim, next, live, engine);
  const int vector = live & ~engine;
  StoreLanes(L, n, next, lsum, box, dimension, engine, vector);

  int left = DrawAndPoll(L, n, pixels, vector);
  left |= IterateLanes(L, engine);
  if (left != 0) {
    L.attached &= ~left;
    ForEachLane(left, [&](int l) { L.ctx[l] = nullptr; });
  }
  // A free lane that wanders off (its values are not repaired) starts again
  // as a copy of an attached one.
  const int free = ~L.attached & kAllLanes;
  if (free != 0 && (engine != 0 || left != 0 || (far & free) != 0)) MirrorFree(L);
  return left;
}

}  // namespace ifs
