// A film's path: the splines pass through their values with slope and
// curvature continuous (no jerk at a knot), closed ones without a seam;
// each map's pose gives the map back; the path lands exactly on its codes,
// moves by even steps in between, turns rotations instead of flattening
// them, takes the shorter turn and closes its loop.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <ostream>
#include <vector>

#include "film/cubic_spline.h"
#include "film/film_path.h"
#include "film/map_pose.h"
#include "state/code.h"

namespace ifs::film {
namespace {

constexpr double kPi = std::numbers::pi;

// Slope and curvature of f at u from one side (dir -1: the left, +1: the
// right), by one-sided differences.
struct Derivatives {
  double slope, curvature;
};
template <typename F>
Derivatives OneSided(const F& f, double u, int dir) {
  const double h = 1e-4 * dir;
  const double f0 = f(u), f1 = f(u + h), f2 = f(u + 2 * h);
  return {(f1 - f0) / h, (f2 - 2 * f1 + f0) / (h * h)};
}

TEST(CubicSpline, PassesThroughItsValuesWithSlopeAndCurvatureContinuous) {
  const std::vector<double> values = {0.3, -1.2, 0.7, 0.7, 2.5};
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "open");
    const CubicSpline s(values, closed);
    EXPECT_EQ(s.segments(), closed ? 5 : 4);
    for (std::size_t k = 0; k < values.size(); ++k) EXPECT_EQ(s.At(double(k)), values[k]);
    auto f = [&](double u) { return s.At(u); };
    for (int k = 1; k < 4; ++k) {
      const Derivatives left = OneSided(f, k, -1), right = OneSided(f, k, +1);
      EXPECT_NEAR(left.slope, right.slope, 1e-3) << "knot " << k;
      EXPECT_NEAR(left.curvature, right.curvature, 0.05) << "knot " << k;
    }
    if (closed) {
      // The seam: the end of the loop leaves as its start arrives.
      EXPECT_EQ(s.At(5), values[0]);
      const Derivatives end = OneSided(f, 5, -1), start = OneSided(f, 0, +1);
      EXPECT_NEAR(end.slope, start.slope, 1e-3);
      EXPECT_NEAR(end.curvature, start.curvature, 0.05);
    } else {
      EXPECT_NEAR(OneSided(f, 0, +1).curvature, 0, 0.05);  // natural ends
      EXPECT_NEAR(OneSided(f, 4, -1).curvature, 0, 0.05);
    }
  }
}

TEST(CubicSpline, TwoValuesOpenAreTheStraightLineAndClosedALoop) {
  const CubicSpline line({1, 3}, false);
  for (double u : {0.0, 0.25, 0.5, 0.9, 1.0}) EXPECT_DOUBLE_EQ(line.At(u), 1 + 2 * u);
  const CubicSpline loop({1, 3}, true);
  EXPECT_EQ(loop.At(1), 3);
  EXPECT_EQ(loop.At(2), 1);
  EXPECT_DOUBLE_EQ(loop.At(0.5), loop.At(1.5));  // there and back alike
  EXPECT_DOUBLE_EQ(loop.At(0.5), 2);
}

struct PoseCase {
  const char* what;
  std::array<double, 6> map;
};
void PrintTo(const PoseCase& c, std::ostream* os) { *os << c.what; }

class MapPoseTest : public ::testing::TestWithParam<PoseCase> {};

TEST_P(MapPoseTest, GivesTheMapBack) {
  const std::array<double, 6>& m = GetParam().map;
  const MapPose p = MapPose::Of(m, 0.3);
  const std::array<double, 6> back = p.Map();
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(back[std::size_t(k)], m[std::size_t(k)], 1e-15) << "c" << k + 1;
  // The stretch is symmetric with a trace of at least 0; when the map keeps
  // orientation it is the polar decomposition's, positive definite.
  EXPECT_GE(p.s11 + p.s22, -1e-15);
  const double det = m[0] * m[3] - m[1] * m[2];
  if (det > 0) {
    EXPECT_GT(p.s11, 0);
    EXPECT_GT(p.s11 * p.s22 - p.s12 * p.s12, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Maps, MapPoseTest,
                         ::testing::Values(PoseCase{"the dragon's first map", {0.5, -0.5, 0.5, 0.5, 0, 0}},
                                           PoseCase{"a scaling", {0.9, 0, 0, 0.3, 0.1, -0.2}},
                                           PoseCase{"a reflection", {0.3, -0.2, -0.4, -0.7, 0.9, 0.1}},
                                           PoseCase{"turned by 180 degrees", {-0.6, 0, 0, -0.6, 0, 0}},
                                           PoseCase{"no angle of its own", {0.4, 0.7, 0.7, -0.4, 0.2, 0.2}},
                                           PoseCase{"flat", {0.2, 0.4, 0.1, 0.2, -1, 1}},
                                           PoseCase{"zero", {0, 0, 0, 0, 0.5, 0.5}}),
                         [](const auto& info) { return std::string(1, char('a' + info.index)); });

Coefficients Rotation(double angle, double scale, double angle2, double scale2) {
  Coefficients c{};
  c[1] = scale * std::cos(angle);
  c[2] = -scale * std::sin(angle);
  c[3] = scale * std::sin(angle);
  c[4] = scale * std::cos(angle);
  c[7] = scale2 * std::cos(angle2);
  c[8] = -scale2 * std::sin(angle2);
  c[9] = scale2 * std::sin(angle2);
  c[10] = scale2 * std::cos(angle2);
  return c;
}

double Det(const Coefficients& c, int first) { return c[first + 1] * c[first + 4] - c[first + 2] * c[first + 3]; }

TEST(FilmPath, RotationsTurnWhereTheStraightLineFlattensThem) {
  // Map 1 from a quarter turn one way to a quarter turn the other, map 2
  // from 60 to 100 degrees (and one unit to the right, so that the maps
  // keep their order): halfway the polar path holds the rotations at their
  // scale, the straight line squashes the first to nothing.
  std::vector<Coefficients> keys = {Rotation(kPi / 2, 0.6, kPi / 3, 0.5), Rotation(-kPi / 2, 0.6, 5 * kPi / 9, 0.5)};
  for (Coefficients& key : keys) key[11] = 1;
  const Coefficients polar = FilmPath(keys, false, PathKind::kPolar).At(0.5);
  const Coefficients straight = FilmPath(keys, false, PathKind::kStraight).At(0.5);
  EXPECT_NEAR(Det(polar, 0), 0.36, 1e-12);
  EXPECT_NEAR(Det(polar, 6), 0.25, 1e-12);
  EXPECT_NEAR(polar[1], 0.6, 1e-12);  // turned back to no angle at all
  EXPECT_NEAR(polar[3], 0, 1e-12);
  EXPECT_NEAR(std::atan2(polar[9], polar[7]), 4 * kPi / 9, 1e-12);
  EXPECT_NEAR(Det(straight, 0), 0, 1e-12);
}

TEST(FilmPath, TurnsTheShorterWay) {
  // From 170 degrees to -170: twenty degrees through 180, not 340 back.
  const double a = 17 * kPi / 18;
  const FilmPath path({Rotation(a, 0.5, 0, 0.5), Rotation(-a, 0.5, 0, 0.5)}, false);
  for (double u = 0; u <= 1; u += 0.125) {
    const Coefficients c = path.At(u);
    EXPECT_LT(c[1], -0.49) << "u " << u;  // never far from a half turn
  }
}

std::vector<Coefficients> Codes(std::initializer_list<const char*> codes) {
  std::vector<Coefficients> keys;
  for (const char* code : codes) keys.push_back(*CoefficientsOf(code));
  return keys;
}

// Distance between two frames' coefficients.
double Step(const Coefficients& a, const Coefficients& b) {
  double sum = 0;
  for (int k = 1; k <= 12; ++k) sum += (a[k] - b[k]) * (a[k] - b[k]);
  return std::sqrt(sum);
}

TEST(FilmPath, FramesLandOnTheCodesAndStepEvenly) {
  const std::vector<Coefficients> keys = Codes({"aRHRRMMHHRHWM", "aQHWGBKEUEOOI", "aFISIIAWONGAR"});
  for (const PathKind kind : {PathKind::kPolar, PathKind::kStraight}) {
    for (const bool closed : {false, true}) {
      SCOPED_TRACE(std::string(kind == PathKind::kPolar ? "polar" : "straight") + (closed ? " closed" : " open"));
      const FilmPath path(keys, closed, kind);
      const std::uint64_t frames = closed ? 360 : 241;  // 120 frames from one code to the next
      // The frames in the path's own order of the maps (on a code, the
      // code's own order).
      std::vector<Coefficients> c;
      for (std::uint64_t f = 0; f < frames; ++f) c.push_back(path.At(path.FrameParameter(f, frames)));
      EXPECT_EQ(path.Frame(0, frames), keys[0]);
      EXPECT_EQ(path.Frame(120, frames), keys[1]);
      EXPECT_EQ(path.Frame(240 % frames, frames), keys[2 % keys.size()]);
      EXPECT_EQ(path.KeyOfFrame(120, frames), 1);
      EXPECT_EQ(path.KeyOfFrame(121, frames), -1);
      // No step between frames much larger than the others.
      std::vector<double> steps;
      for (std::size_t f = 1; f < c.size(); ++f) steps.push_back(Step(c[f - 1], c[f]));
      if (closed) steps.push_back(Step(c.back(), c.front()));
      std::vector<double> sorted = steps;
      std::sort(sorted.begin(), sorted.end());
      EXPECT_LT(sorted.back(), 4 * sorted[sorted.size() / 2]);
      // No jerk at a code: the third differences of every coefficient (its
      // jerk, times the step cubed) are no larger across a code than
      // within a stretch between codes. A path only smooth in slope would
      // give a kick there a hundred times as large.
      for (int k = 1; k <= 12; ++k) {
        auto third = [&](std::size_t f) { return c[f + 2][k] - 3 * c[f + 1][k] + 3 * c[f][k] - c[f - 1][k]; };
        double inside = 0, across = 0;
        for (std::size_t f = 1; f + 2 < c.size(); ++f) {
          const bool near_code = (f + 2) % 120 <= 3;
          (near_code ? across : inside) = std::max(near_code ? across : inside, std::fabs(third(f)));
        }
        EXPECT_LE(across, 2 * inside + 1e-12) << "coefficient " << k;
      }
    }
  }
}

TEST(FilmPath, MapsKeepTheirShareAndTheirSignsWherePairedTheOtherWay) {
  // Two hooks whose maps' determinants have the other signs in the other
  // order: taken that way round, neither map passes a flat one.
  const std::vector<Coefficients> hooks = Codes({"aPQCYOUSLOGFI", "aDWKUBWSOFULY"});
  const FilmPath path(hooks, false);
  EXPECT_FALSE(path.Swapped(0));
  EXPECT_TRUE(path.Swapped(1));
  for (std::uint64_t f = 1; f < 59; ++f) {  // the frames between the codes
    const FrameSystem s = path.FrameOf(f, 60);
    EXPECT_GT(Det(s.coef, 0), 0.05) << f;
    EXPECT_LT(Det(s.coef, 6), -0.05) << f;
    // Map 1 of the first turns into map 2 of the second, colour and all.
    EXPECT_GT(s.colour_ends[0], 0) << f;
    EXPECT_LT(s.colour_ends[1], 1) << f;
  }
  const FrameSystem last = path.FrameOf(59, 60);
  EXPECT_EQ(last.coef, hooks[1]);  // the code itself, in its own order
  EXPECT_EQ(last.colour_ends, (std::array<double, 2>{0, 1}));
  // A map that must turn from a reflection into a rotation passes a flat
  // map, but keeps its share of the points on the way: its probability
  // goes from the first code's to the second's.
  const std::vector<Coefficients> turn = Codes({"aKPPNPKNWDKCI", "aDPJFSQIRGOGE"});
  const FilmPath turning(turn, false);
  const double from = turning.FrameOf(0, 60).p1, to = turning.FrameOf(59, 60).p1;
  bool flat = false;
  for (std::uint64_t f = 0; f < 60; ++f) {
    const FrameSystem s = turning.FrameOf(f, 60);
    flat = flat || std::fabs(Det(s.coef, turning.Swapped(1) ? 6 : 0)) < 0.02;
    EXPECT_GE(s.p1, std::min(from, to) - 1e-12) << f;
    EXPECT_LE(s.p1, std::max(from, to) + 1e-12) << f;
  }
  EXPECT_TRUE(flat);
}

TEST(FilmPath, ALoopComesBackToItsStartWithoutASeam) {
  const FilmPath path(Codes({"aRHRRMMHHRHWM", "aQHWGBKEUEOOI", "aFISIIAWONGAR"}), true);
  const Coefficients start = path.At(0), end = path.At(3);
  for (int k = 1; k <= 12; ++k) EXPECT_NEAR(end[k], start[k], 1e-15) << k;
  // The step over the seam is the step beside it.
  const double seam = Step(path.At(2.999), path.At(0.001));
  const double after = Step(path.At(0.001), path.At(0.003));
  EXPECT_NEAR(seam, after, 0.05 * after);
}

}  // namespace
}  // namespace ifs::film
