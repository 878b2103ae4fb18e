// The fingerprint of a find's shape: the same for the picture turned,
// mirrored, scaled, moved (points) and for the maps turned, mirrored,
// scaled or swapped (codes, the swap recolouring the picture by map), and
// apart for two different shapes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "search/form_measures.h"
#include "search/shape_fingerprint.h"
#include "state/code.h"
#include "state/search_state.h"
#include "steps/new_candidate.h"

namespace ifs {
namespace {

double Distance(const ShapeFingerprint& a, const ShapeFingerprint& b) {
  double sum = 0;
  for (std::size_t k = 0; k < a.size(); ++k) sum += (a[k] - b[k]) * (a[k] - b[k]);
  return std::sqrt(sum);
}

// The code's coefficients as tenths, map by map: a b c d e f, x' = a x + b y + e, y' = c x + d y + f.
using Tenths = std::vector<int>;
Tenths TenthsOf(const std::string& code) {
  Tenths t;
  for (std::size_t k = 1; k < code.size(); ++k) t.push_back(code[k] - 'M');
  return t;
}
std::string CodeOf(const Tenths& t) {
  std::string code = "a";
  for (int v : t) code += char('M' + v);
  return code;
}
// Each map conjugated by a change of the plane: x -> S x.
Tenths EachMap(const Tenths& t, Tenths (*change)(const Tenths&)) {
  const Tenths one = change(Tenths(t.begin(), t.begin() + 6)), two = change(Tenths(t.begin() + 6, t.end()));
  Tenths both = one;
  both.insert(both.end(), two.begin(), two.end());
  return both;
}
Tenths Mirrored(const Tenths& m) { return {m[0], -m[1], -m[2], m[3], -m[4], m[5]}; }  // x -> -x
Tenths Turned(const Tenths& m) { return {m[3], -m[2], -m[1], m[0], -m[5], m[4]}; }    // a quarter turn
Tenths Doubled(const Tenths& m) { return {m[0], m[1], m[2], m[3], 2 * m[4], 2 * m[5]}; }

TEST(ShapeFingerprintTest, TheSameForThePointsTurnedMirroredScaledAndMoved) {
  SearchState s;
  StartCandidate(s, *CoefficientsOf("aRHRRMMHHRHWM"));  // the dragon
  const MeasuringOrbit orbit = MeasuringOrbitOf(s.coef, s.p1, s.code);
  const ShapeFingerprint f = FingerprintOfPoints(orbit.xs, orbit.ys);
  const double angle = 0.7, c = std::cos(angle), sn = std::sin(angle);
  for (const bool mirror : {false, true}) {
    std::vector<double> xs, ys;
    for (std::size_t i = 0; i < orbit.xs.size(); ++i) {
      const double x = mirror ? -orbit.xs[i] : orbit.xs[i], y = orbit.ys[i];
      xs.push_back(3.7 * (c * x - sn * y) + 5);
      ys.push_back(3.7 * (sn * x + c * y) - 2);
    }
    const ShapeFingerprint g = FingerprintOfPoints(xs, ys);
    EXPECT_LT(Distance(f, g), 1e-9) << (mirror ? "mirrored" : "turned");
  }
}

TEST(ShapeFingerprintTest, TheSameForTheMapsTurnedMirroredScaledOrSwapped) {
  for (const std::string code : {"aRHRRMMHHRHWM", "aPQELTOMEELMO", "aBSJSWAREQCAK"}) {
    const Tenths t = TenthsOf(code);
    Tenths swapped(t.begin() + 6, t.end());  // recoloured: each map takes the other's colour
    swapped.insert(swapped.end(), t.begin(), t.begin() + 6);
    std::vector<std::pair<std::string, Tenths>> copies = {
        {"mirrored", EachMap(t, Mirrored)},
        {"turned", EachMap(t, Turned)},
        {"turned twice", EachMap(EachMap(t, Turned), Turned)},
        {"swapped", swapped},
        {"mirrored and swapped", EachMap(swapped, Mirrored)},
    };
    const Tenths doubled = EachMap(t, Doubled);
    if (std::all_of(doubled.begin(), doubled.end(), [](int v) { return std::abs(v) <= 12; })) {
      copies.emplace_back("scaled", doubled);
    }
    const ShapeFingerprint f = ShapeFingerprintOf(code);
    for (const auto& [what, copy] : copies) {
      const std::string other = CodeOf(copy);
      ASSERT_TRUE(IsValidCode(other)) << other;
      ASSERT_NE(other, code);
      EXPECT_LT(Distance(f, ShapeFingerprintOf(other)), 1e-12) << code << " " << what << ": " << other;
      EXPECT_EQ(FamilyOfCode(other), FamilyOfCode(code)) << code << " " << what << ": " << other;
    }
  }
}

TEST(ShapeFingerprintTest, TwoDifferentShapesAreApart) {
  // The dragon, a frond of arches and thin folded loops: each pair many
  // steps of a family apart, and of families of their own.
  const std::string codes[] = {"aRHRRMMHHRHWM", "aPQELTOMEELMO", "aBSJSWAREQCAK"};
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_GT(Distance(ShapeFingerprintOf(codes[i]), ShapeFingerprintOf(codes[j])), 3 * kFamilyStep);
      EXPECT_NE(FamilyOfCode(codes[i]), FamilyOfCode(codes[j]));
    }
  }
  // Too few points is no shape: nothing to tell apart.
  EXPECT_EQ(FingerprintOfPoints(std::vector<double>(10, 1.0), std::vector<double>(10, 2.0)), ShapeFingerprint{});
}

}  // namespace
}  // namespace ifs
