#pragma once
// The orbit part of one iteration for eight lanes side by side, with the
// very arithmetic of the engine's steps (the method is explained with the
// bounds, bounds.h): the driver's ChaosStep (map draw, run counters,
// colour, the image of the current point), the shadow call of the
// LyapunovStep by the same map, and its separation, growth, rescale and
// renormalised shadow point. Each lane has its own maps and its own
// generator. Both exact kernels, the poster's chains and the search's
// lanes, are built on it; what they do with the point, the colour and the
// growth is theirs.
//
// The redo rules: a value the vector path cannot settle is worked out
// again, for that lane alone, by the engine's own expression
// (step_expressions.h); a lane whose growth is not a normal number of at
// least 2^-900 (the LyapunovStep's other branch, a vanished separation,
// among them) is marked for the kernel to redo its whole iteration by the
// engine's steps from its state before it; a lane whose new values leave
// the vector path's range is marked for the kernel to redo its next one.

#include <array>
#include <cstdint>

#include "state/random.h"
#include "state/search_state.h"
#include "steps/exact/bounds.h"
#include "steps/exact/lane_tools.h"
#include "steps/exact/simd.h"
#include "steps/step_expressions.h"

namespace ifs::exact {

constexpr int kAllLanes = (1 << kLanes) - 1;

// The orbit's state of the lanes, laid out for vector loads. The 16-bit
// run counters and the colour are held as doubles (whole numbers, exact);
// the generator of each lane as its four xoshiro256** words.
struct OrbitLanes {
  alignas(32) double x[kLanes];
  alignas(32) double y[kLanes];
  alignas(32) double xe[kLanes];
  alignas(32) double ye[kLanes];
  alignas(32) double second[kLanes];  // all bits set while map 2 is the current map
  alignas(32) double run1[kLanes];
  alignas(32) double run2[kLanes];
  alignas(32) double colour[kLanes];
  alignas(32) std::uint64_t rng[4][kLanes];
};

// The two maps of each lane: coefficient k (0..5, the roles of coef[m + 1]
// .. coef[m + 6]) of map 1 and of map 2, and the draw threshold of its p1.
struct MapLanes {
  alignas(32) double c[2][6][kLanes];
  alignas(32) std::int64_t threshold[kLanes];

  // Lane l runs the maps of coef[1..12] with probability p1 for map 1.
  void Set(int l, const std::array<double, 13>& coef, double p1) {
    for (int k = 0; k < 6; ++k) {
      c[0][k][l] = coef[std::size_t(1 + k)];
      c[1][k][l] = coef[std::size_t(7 + k)];
    }
    threshold[l] = DrawThreshold(p1);
  }
};

// One lane's orbit, copied out of the lanes (kept while the lanes move on).
struct OrbitLane {
  double x, y, xe, ye, second, run1, run2, colour;
  RandomWords rng;
};
inline OrbitLane LaneOf(const OrbitLanes& L, int l) {
  return {L.x[l],    L.y[l],      L.xe[l],
          L.ye[l],   L.second[l], L.run1[l],
          L.run2[l], L.colour[l], {L.rng[0][l], L.rng[1][l], L.rng[2][l], L.rng[3][l]}};
}
// The lane's orbit into the engine's state record and generator, and back.
inline void ToEngine(const OrbitLane& lane, SearchState& s, Random& rng) {
  s.x = lane.x;
  s.y = lane.y;
  s.xe = lane.xe;
  s.ye = lane.ye;
  s.mapofs = IsSet(lane.second) ? 6 : 0;
  s.run1 = static_cast<std::int16_t>(lane.run1);
  s.run2 = static_cast<std::int16_t>(lane.run2);
  s.colour = static_cast<std::int16_t>(lane.colour);
  rng = RandomOf(lane.rng);
}
inline void FromEngine(OrbitLanes& L, int l, const SearchState& s, const Random& rng) {
  L.x[l] = s.x;
  L.y[l] = s.y;
  L.xe[l] = s.xe;
  L.ye[l] = s.ye;
  L.second[l] = MaskOf(s.mapofs == 6);
  L.run1[l] = s.run1;
  L.run2[l] = s.run2;
  L.colour[l] = s.colour;
  const RandomWords words = WordsOf(rng);
  for (int w = 0; w < 4; ++w) L.rng[w][l] = words[std::size_t(w)];
}
// Whether the vector path can take the lane's orbit as it is.
inline bool OrbitInVectorRange(const SearchState& s) {
  return !(OutOfVectorRange(s.x) || OutOfVectorRange(s.y) || OutOfVectorRange(s.xe) || OutOfVectorRange(s.ye));
}

// One draw of each lane's xoshiro256** generator (as Random::NextBits)
// where `draw` is set; the others keep their words. The 53 bits of the
// draw (Uniform() x 2^53) are returned.
IFS_VECTOR_INLINE Words DrawBits(Vec draw, Words s[4]) {
  const Words rotated = Rotl(s[1] + (s[1] << 2), 7);
  const Words bits = rotated + (rotated << 3);
  const Words t = s[1] << 17;
  const Words n2 = s[2] ^ s[0];
  const Words n3 = s[3] ^ s[1];
  s[0] = Select(draw, s[0], s[0] ^ n3);
  s[1] = Select(draw, s[1], s[1] ^ n2);
  s[2] = Select(draw, s[2], n2 ^ t);
  s[3] = Select(draw, s[3], Rotl(n3, 45));
  return bits >> 11;
}

// Beyond this |xnew| + |ynew| the kernels ask the engine's escape test
// (OrbitEscaped): below it the x87 sum is surely not above 1e6.
constexpr double kEscapeHint = 5e5;

// The lanes after one orbit step.
struct OrbitNext {
  Vec x, y;    // the image of the current point (xnew, ynew): the next current point
  Vec xe, ye;  // the shadow point put back 1e-5 from it
  Vec second, run1, run2;
  Vec plotted;  // the colour of the driver's ChaosStep, the one the point is drawn in
  Vec colour;   // after the shadow call's step
  Vec growth;   // sep2 x 1e10, the squared stretch whose logarithm the Lyapunov sum takes
  Words rng[4];
  int engine = 0;  // lanes whose whole iteration is for the engine (the ones asked for among them)
  int out = 0;     // lanes whose new values the vector path cannot take as inputs
};

// The driver's ChaosStep up to the map: only while x != xe (true when
// either is NaN, as in C++), one draw of the lane's generator, map 2 when
// r > p1, that is when the whole number r x 2^53 is above floor(p1 x
// 2^53); the run counters and the colour follow the map, and the shadow
// call's step folds the colour once more.
IFS_VECTOR_INLINE void ChooseMap(const OrbitLanes& L, const MapLanes& maps, Vec x, Vec xe, OrbitNext& next) {
  Vec second = Load(L.second);
  Vec run1 = Load(L.run1);
  Vec run2 = Load(L.run2);
  Vec colour = Load(L.colour);
  const Vec draw = Compare<_CMP_NEQ_UQ>(x, xe);
  const Words bits = DrawBits(draw, next.rng);
  const Vec above = AsDoubles(Above(bits, LoadWords(maps.threshold)));
  const Vec two = And(draw, above);
  const Vec one = AndNot(draw, above);
  const Vec next1 = Next16(run1);
  const Vec next2 = Next16(run2);
  second = Select(draw, second, two);
  run1 = Select(two, Select(one, run1, next1), Splat(170.0));
  run2 = Select(two, Select(one, run2, Splat(85.0)), next2);
  colour = Select(two, Select(one, colour, next1), next2);
  next.second = second;
  next.run1 = run1;
  next.run2 = run2;
  next.plotted = Fold(colour);
  next.colour = FoldFolded(next.plotted);  // the shadow call's step
}

// The images of the current point and of the shadow point by the same map.
struct MappedPoints {
  Vec xnew, ynew;  // the driver's ChaosStep
  Vec xs, ys;      // the shadow call's
};

// ChaosStep of the driver and of the shadow point, by the map `second`
// chose. A value the vector path cannot settle is worked out again by the
// engine's expression for that lane alone: about one step in six has one.
// The inputs are still in the lanes' state and the map is known from
// `second`, so only the results are spilled.
IFS_VECTOR_INLINE MappedPoints MapPoints(const OrbitLanes& L, const MapLanes& maps, Vec second, Vec x, Vec y, Vec xe,
                                         Vec ye, int lanes, int refuse, bool& patched) {
  Vec c[6];
  for (int k = 0; k < 6; ++k) c[k] = Select(second, Load(maps.c[0][k]), Load(maps.c[1][k]));
  Vec ok_xn, ok_yn, ok_xs, ok_ys;
  MappedPoints p;
  p.xnew = MapRow(x, y, c[0], c[1], c[4], ok_xn);
  p.ynew = MapRow(x, y, c[2], c[3], c[5], ok_yn);
  p.xs = MapRow(xe, ye, c[0], c[1], c[4], ok_xs);
  p.ys = MapRow(xe, ye, c[2], c[3], c[5], ok_ys);
  if (((~Bits(And(And(ok_xn, ok_yn), And(ok_xs, ok_ys))) | refuse) & lanes) != 0) {
    patched = true;
    const int bx = (~Bits(ok_xn) | refuse) & lanes, by = (~Bits(ok_yn) | refuse) & lanes;
    const int bxs = (~Bits(ok_xs) | refuse) & lanes, bys = (~Bits(ok_ys) | refuse) & lanes;
    const int two = Bits(second);
    Spill vxn = Spilled(p.xnew), vyn = Spilled(p.ynew), vxs = Spilled(p.xs), vys = Spilled(p.ys);
    ForEachLane(bx | by | bxs | bys, [&](int l) {
      const auto& m = maps.c[(two >> l) & 1];
      if ((bx >> l) & 1) vxn.v[l] = ifs::MapRow(L.x[l], L.y[l], m[0][l], m[1][l], m[4][l]);
      if ((by >> l) & 1) vyn.v[l] = ifs::MapRow(L.x[l], L.y[l], m[2][l], m[3][l], m[5][l]);
      if ((bxs >> l) & 1) vxs.v[l] = ifs::MapRow(L.xe[l], L.ye[l], m[0][l], m[1][l], m[4][l]);
      if ((bys >> l) & 1) vys.v[l] = ifs::MapRow(L.xe[l], L.ye[l], m[2][l], m[3][l], m[5][l]);
    });
    p.xnew = Load(vxn.v);
    p.ynew = Load(vyn.v);
    p.xs = Load(vxs.v);
    p.ys = Load(vys.v);
  }
  return p;
}

// The separation of the shadow point's image from the point's.
struct Separation {
  Vec x, y;
  int inexact = 0;  // lanes whose separation is the engine's expression's
};

// sepx = double(xs - xnew): exact when xs and xnew have the same sign and
// lie within a factor two of each other (Sterbenz), as they do but for
// points within about 1e-5 of an axis, and then also the 64-bit difference
// the renormalisation reuses. Otherwise the engine's expressions take over
// the lane's separation (and, later, its shadow point).
IFS_VECTOR_INLINE Separation SeparationOf(const MappedPoints& p, int lanes, int refuse, bool& patched) {
  Separation sep{p.xs - p.xnew, p.ys - p.ynew};
  const int inexact_x = (~Bits(WithinTwice(p.xs, p.xnew)) | Bits(Xor(p.xs, p.xnew)) | refuse) & lanes;
  const int inexact_y = (~Bits(WithinTwice(p.ys, p.ynew)) | Bits(Xor(p.ys, p.ynew)) | refuse) & lanes;
  sep.inexact = inexact_x | inexact_y;
  if (sep.inexact != 0) {
    patched = true;
    const Spill vxs = Spilled(p.xs), vys = Spilled(p.ys), vxn = Spilled(p.xnew), vyn = Spilled(p.ynew);
    Spill vsx = Spilled(sep.x), vsy = Spilled(sep.y);
    ForEachLane(sep.inexact, [&](int l) {
      if ((inexact_x >> l) & 1) vsx.v[l] = ifs::Difference(vxs.v[l], vxn.v[l]);
      if ((inexact_y >> l) & 1) vsy.v[l] = ifs::Difference(vys.v[l], vyn.v[l]);
    });
    sep.x = Load(vsx.v);
    sep.y = Load(vsy.v);
  }
  return sep;
}

// sep2 = double(sepx^2 + sepy^2): T within 2^-64 (B(sepx^2) + B(sepy^2)
// + |T|) of the exact value, which is below 2^-64 x 2 sep2, give or take
// 2^-50 of it (neither square is negative).
IFS_VECTOR_INLINE Vec SquaredSeparationOf(const Separation& sep, Vec& settled) {
  const Vec p = sep.x * sep.x;
  const Vec e = ProductError(sep.x, sep.x, p);
  const Vec q = sep.y * sep.y;
  const Vec f = ProductError(sep.y, sep.y, q);
  Vec s, t, sep2, lo;
  FastTwoSum(Max(p, q), Min(p, q), s, t);  // both squares, neither negative
  FastTwoSum(s, (t + e) + f, sep2, lo);
  settled = Settled(sep2, lo, sep2, 2 * kUnit);
  return sep2;
}

// growth = double(sep2 x 1e10): the exact product is growth + its error,
// T = RN64 of it is within 2^-64 B(growth).
IFS_VECTOR_INLINE Vec GrowthOf(Vec sep2, Vec& settled) {
  const Vec growth_scale = Splat(kGrowthScale);
  const Vec growth = sep2 * growth_scale;
  settled = Settled(growth, ProductError(sep2, growth_scale, growth), Binade(growth), kUnit);
  return growth;
}

// rescale = double(1 / sqrt(growth)): S = RN64(sqrt g) is off by 2^-64
// relative at most, so 1 / S by 2^-64 g^-1/2, and T = RN64(1 / S) adds
// 2^-64 |T|: within 2^-64 (2 |T|) of g^-1/2. One Newton step from the
// double 1/sqrt(g) gives g^-1/2 to about 2^-101: rho = 1 - g y^2 is formed
// from exact products (1 - P is exact, P being within 2^-50 of 1), and
// g^-1/2 = y (1 + rho/2) up to 3/8 rho^2.
IFS_VECTOR_INLINE Vec RescaleOf(Vec growth, Vec& settled) {
  const Vec y0 = Splat(1.0) / Sqrt(growth);
  const Vec yy = y0 * y0;
  const Vec yye = ProductError(y0, y0, yy);
  const Vec p = growth * yy;
  const Vec pe = ProductError(growth, yy, p);
  Vec rho;
  IFS_EACH rho.v[i] = _mm256_fnmadd_pd(growth.v[i], yye.v[i], ((Splat(1.0) - p) - pe).v[i]);
  Vec rescale, lo;
  FastTwoSum(y0, y0 * (rho * Splat(0.5)), rescale, lo);
  settled = Settled(rescale, lo, rescale, 2 * kUnit);
  return rescale;
}

// The lanes in `unsettled` have their growth and shadow point worked out
// again by the engine's expressions, one after the other; a growth that is
// not a normal number of at least 2^-900 (in particular zero) leaves the
// whole iteration to the engine (added to `engine`).
IFS_VECTOR_INLINE void RedoShadow(int unsettled, const Separation& sep, const MappedPoints& p, Vec& xe, Vec& ye,
                                  Vec& growth, int& engine) {
  const Spill vsx = Spilled(sep.x), vsy = Spilled(sep.y), vxs = Spilled(p.xs), vys = Spilled(p.ys),
              vxn = Spilled(p.xnew), vyn = Spilled(p.ynew);
  Spill vx = Spilled(xe), vy = Spilled(ye), vg = Spilled(growth);
  ForEachLane(unsettled, [&](int l) {
    const double g = ifs::Growth(ifs::SquaredSeparation(vsx.v[l], vsy.v[l]));
    vg.v[l] = g;
    if (!(g >= kTiny)) {
      engine |= 1 << l;
      vx.v[l] = vxn.v[l];  // keeps the lane quiet until the engine redoes it
      vy.v[l] = vyn.v[l];
      return;
    }
    const double r = ifs::Rescale(g);
    vx.v[l] = ifs::Renormalised(vxs.v[l], vxn.v[l], r);
    vy.v[l] = ifs::Renormalised(vys.v[l], vyn.v[l], r);
  });
  xe = Load(vx.v);
  ye = Load(vy.v);
  growth = Load(vg.v);
}

// One orbit step of every lane. Lanes set in `engine` are computed all the
// same (their values are the kernel's to throw away) and come back in
// next.engine with those whose growth leaves the vector path. Only the
// lanes in `lanes` are repaired (the others' values mean nothing), and
// those in `refuse` have every value refused as if it could not be
// settled, to try the repairs (tests).
IFS_VECTOR_INLINE OrbitNext OrbitStep(const OrbitLanes& L, const MapLanes& maps, int engine, int lanes = kAllLanes,
                                      int refuse = 0) {
  OrbitNext next;
  const Vec x = Load(L.x);
  const Vec y = Load(L.y);
  const Vec xe = Load(L.xe);
  const Vec ye = Load(L.ye);
  for (int w = 0; w < 4; ++w) next.rng[w] = LoadWords(L.rng[w]);
  ChooseMap(L, maps, x, xe, next);

  // The points' images and their separation; the values are copied out of
  // the parts' records at once (which keeps them in registers).
  bool patched = false;  // some value came from the engine's expressions
  const MappedPoints p = MapPoints(L, maps, next.second, x, y, xe, ye, lanes, refuse, patched);
  const Vec xnew = p.xnew, ynew = p.ynew;
  const Separation sep = SeparationOf(p, lanes, refuse, patched);
  const Vec sepx = sep.x, sepy = sep.y;

  // The squared separation, the growth, the rescale, and the shadow point
  // put back 1e-5 from the new current point.
  Vec ok_sep2, ok_growth, ok_rescale, ok_xe, ok_ye;
  const Vec sep2 = SquaredSeparationOf(sep, ok_sep2);
  Vec growth = GrowthOf(sep2, ok_growth);
  const Vec rescale = RescaleOf(growth, ok_rescale);
  Vec xe_new = Renormalised(sepx, rescale, xnew, ok_xe);
  Vec ye_new = Renormalised(sepy, rescale, ynew, ok_ye);

  // A lane with any of these values unsettled, or with a separation from
  // the engine's expressions (the renormalisation reuses its 64-bit
  // difference), has them all worked out again by the engine's expressions.
  const int unsettled =
      ((~Bits(And(And(ok_sep2, ok_growth), And(ok_rescale, And(ok_xe, ok_ye)))) | refuse) & lanes) | sep.inexact;
  if (unsettled != 0) {
    patched = true;
    RedoShadow(unsettled, sep, p, xe_new, ye_new, growth, engine);
  }
  if (patched) {
    // A repaired value may be one the vector path cannot take as an input
    // (zero is fine, tiny ones are not): that lane's next step is the engine's.
    next.out = Bits(Or(Or(OutOfRange(xnew), OutOfRange(ynew)), Or(OutOfRange(xe_new), OutOfRange(ye_new)))) & lanes;
  }
  next.x = xnew;
  next.y = ynew;
  next.xe = xe_new;
  next.ye = ye_new;
  next.growth = growth;
  next.engine = engine;
  return next;
}

// The lanes' orbit after the step.
IFS_VECTOR_INLINE void StoreOrbit(OrbitLanes& L, const OrbitNext& next) {
  Store(L.x, next.x);
  Store(L.y, next.y);
  Store(L.xe, next.xe);
  Store(L.ye, next.ye);
  Store(L.second, next.second);
  Store(L.run1, next.run1);
  Store(L.run2, next.run2);
  Store(L.colour, next.colour);
  for (int w = 0; w < 4; ++w) StoreWords(L.rng[w], next.rng[w]);
}

}  // namespace ifs::exact
