#include "film/film_path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "film/map_pose.h"
#include "steps/new_candidate.h"

namespace ifs::film {
namespace {

constexpr long double kTurn = 2 * std::numbers::pi_v<long double>;

std::array<double, 6> MapOf(const Coefficients& coef, int map) {
  std::array<double, 6> c;
  for (int k = 0; k < 6; ++k) c[std::size_t(k)] = coef[std::size_t(1 + 6 * map + k)];
  return c;
}

// A determinant's change of sign counts for more than any move of the
// coefficients (each at most 2.4).
constexpr long double kSignChange = 100;

// The code's own system: map 1's probability from the determinants, as
// the search has it.
FrameSystem CodeSystem(const Coefficients& coef) {
  SearchState s;
  StartCandidate(s, coef);
  return {coef, s.p1, {0, 1}};
}

// The same system with its maps in the other order.
FrameSystem Reordered(const FrameSystem& s) {
  FrameSystem r = s;
  for (std::size_t k = 1; k <= 6; ++k) std::swap(r.coef[k], r.coef[k + 6]);
  r.p1 = double(1 - static_cast<long double>(s.p1));
  r.colour_ends = {s.colour_ends[1], s.colour_ends[0]};
  return r;
}

long double Determinant(const Coefficients& c, int map) {
  const std::size_t m = std::size_t(6 * map);
  return static_cast<long double>(c[m + 1]) * c[m + 4] - static_cast<long double>(c[m + 2]) * c[m + 3];
}

// How far the maps of `a` are from those of `b`, map for map.
long double Apart(const Coefficients& a, const Coefficients& b) {
  long double apart = 0;
  for (int map = 0; map < 2; ++map) {
    if (Determinant(a, map) * Determinant(b, map) < 0) apart += kSignChange;
  }
  for (std::size_t k = 1; k <= 12; ++k) apart += std::fabs(static_cast<long double>(a[k]) - b[k]);
  return apart;
}

// `angle` plus the whole turns that bring it within half a turn of `near`.
double Unwound(double angle, double near) {
  const long double turns = std::nearbyint((static_cast<long double>(near) - angle) / kTurn);
  return double(angle + turns * kTurn);
}

}  // namespace

double MapsApart(const Coefficients& a, const Coefficients& b) {
  return double(std::min(Apart(a, b), Apart(a, Reordered(CodeSystem(b)).coef)));
}

FilmPath::FilmPath(std::vector<Coefficients> codes, bool closed, PathKind kind)
    : codes_(std::move(codes)), closed_(closed), kind_(kind), swapped_(codes_.size(), false) {
  const std::size_t n = codes_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const FrameSystem own = CodeSystem(codes_[i]);
    const FrameSystem other = Reordered(own);
    swapped_[i] = i > 0 && Apart(keys_.back().coef, other.coef) < Apart(keys_.back().coef, own.coef);
    keys_.push_back(swapped_[i] ? other : own);
  }
  auto series = [&](auto value) {
    std::vector<double> values(n);
    for (std::size_t i = 0; i < n; ++i) values[i] = value(keys_[i]);
    return values;
  };
  weights_.emplace_back(series([](const FrameSystem& k) { return k.p1; }), closed_);
  weights_.emplace_back(series([](const FrameSystem& k) { return k.colour_ends[0]; }), closed_);
  weights_.emplace_back(series([](const FrameSystem& k) { return k.colour_ends[1]; }), closed_);
  if (kind_ == PathKind::kStraight) {
    for (std::size_t k = 1; k <= 12; ++k) {
      splines_.emplace_back(series([k](const FrameSystem& key) { return key.coef[k]; }), closed_);
    }
    return;
  }
  for (int map = 0; map < 2; ++map) {
    // A map with no angle of its own takes its neighbour's: the first that
    // has one, looking back, or ahead from the start.
    double preferred = 0;
    for (const FrameSystem& key : keys_) {
      if (!MapPose::AngleFree(MapOf(key.coef, map))) {
        preferred = MapPose::Of(MapOf(key.coef, map)).angle;
        break;
      }
    }
    std::vector<MapPose> poses;
    for (const FrameSystem& key : keys_) {
      MapPose p = MapPose::Of(MapOf(key.coef, map), preferred);
      p.angle = Unwound(p.angle, preferred);
      preferred = p.angle;
      poses.push_back(p);
    }
    std::vector<double> angles(n);
    for (std::size_t i = 0; i < n; ++i) angles[i] = poses[i].angle;
    if (closed_) {
      // The way back to the first code turns the shorter way too; the turn
      // of the whole loop is spread evenly over it and the rest splined.
      const double back = Unwound(poses[0].angle, poses[n - 1].angle);
      winding_[std::size_t(map)] = double(static_cast<long double>(back) - poses[0].angle);
      for (std::size_t i = 0; i < n; ++i) {
        angles[i] = double(angles[i] - winding_[std::size_t(map)] * static_cast<long double>(i) / n);
      }
    }
    auto pose = [&](double MapPose::*field) {
      std::vector<double> values(n);
      for (std::size_t i = 0; i < n; ++i) values[i] = poses[i].*field;
      return values;
    };
    splines_.emplace_back(angles, closed_);
    splines_.emplace_back(pose(&MapPose::s11), closed_);
    splines_.emplace_back(pose(&MapPose::s12), closed_);
    splines_.emplace_back(pose(&MapPose::s22), closed_);
    splines_.emplace_back(pose(&MapPose::tx), closed_);
    splines_.emplace_back(pose(&MapPose::ty), closed_);
  }
}

FrameSystem FilmPath::SystemAt(double u) const {
  FrameSystem system;
  auto weight = [&](int k) { return std::clamp(weights_[std::size_t(k)].At(u), 0.0, 1.0); };
  system.p1 = weight(0);
  system.colour_ends = {weight(1), weight(2)};
  Coefficients& coef = system.coef;
  if (kind_ == PathKind::kStraight) {
    for (std::size_t k = 1; k <= 12; ++k) coef[k] = splines_[k - 1].At(u);
    return system;
  }
  for (int map = 0; map < 2; ++map) {
    const CubicSpline* s = &splines_[std::size_t(6 * map)];
    MapPose p;
    p.angle = s[0].At(u);
    if (closed_) p.angle = double(p.angle + winding_[std::size_t(map)] * static_cast<long double>(u) / segments());
    p.s11 = s[1].At(u);
    p.s12 = s[2].At(u);
    p.s22 = s[3].At(u);
    p.tx = s[4].At(u);
    p.ty = s[5].At(u);
    const std::array<double, 6> c = p.Map();
    for (int k = 0; k < 6; ++k) coef[std::size_t(1 + 6 * map + k)] = c[std::size_t(k)];
  }
  return system;
}

double FilmPath::FrameParameter(std::uint64_t frame, std::uint64_t frames) const {
  const long double span = segments();
  if (closed_) return double(span * frame / frames);
  return frames > 1 ? double(span * frame / (frames - 1)) : 0;
}

int FilmPath::KeyOfFrame(std::uint64_t frame, std::uint64_t frames) const {
  const std::uint64_t span = std::uint64_t(segments());
  const std::uint64_t steps = closed_ ? frames : frames - 1;
  if (steps == 0) return 0;
  if (frame * span % steps != 0) return -1;
  return int(frame * span / steps % codes_.size());
}

FrameSystem FilmPath::FrameOf(std::uint64_t frame, std::uint64_t frames) const {
  const int key = KeyOfFrame(frame, frames);
  if (key >= 0) return CodeSystem(codes_[std::size_t(key)]);
  return SystemAt(FrameParameter(frame, frames));
}

}  // namespace ifs::film
