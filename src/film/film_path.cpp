#include "film/film_path.h"

#include <cmath>
#include <numbers>

#include "film/map_pose.h"

namespace ifs::film {
namespace {

constexpr long double kTurn = 2 * std::numbers::pi_v<long double>;

std::array<double, 6> MapOf(const Coefficients& coef, int map) {
  std::array<double, 6> c;
  for (int k = 0; k < 6; ++k) c[std::size_t(k)] = coef[std::size_t(1 + 6 * map + k)];
  return c;
}

// `angle` plus the whole turns that bring it within half a turn of `near`.
double Unwound(double angle, double near) {
  const long double turns = std::nearbyint((static_cast<long double>(near) - angle) / kTurn);
  return double(angle + turns * kTurn);
}

}  // namespace

FilmPath::FilmPath(std::vector<Coefficients> codes, bool closed, PathKind kind)
    : codes_(std::move(codes)), closed_(closed), kind_(kind) {
  const std::size_t n = codes_.size();
  if (kind_ == PathKind::kStraight) {
    for (std::size_t k = 1; k <= 12; ++k) {
      std::vector<double> values(n);
      for (std::size_t i = 0; i < n; ++i) values[i] = codes_[i][k];
      splines_.emplace_back(std::move(values), closed_);
    }
    return;
  }
  for (int map = 0; map < 2; ++map) {
    // A map with no angle of its own takes its neighbour's: the first that
    // has one, looking back, or ahead from the start.
    double preferred = 0;
    for (const Coefficients& c : codes_) {
      if (!MapPose::AngleFree(MapOf(c, map))) {
        preferred = MapPose::Of(MapOf(c, map)).angle;
        break;
      }
    }
    std::vector<MapPose> poses;
    for (const Coefficients& c : codes_) {
      MapPose p = MapPose::Of(MapOf(c, map), preferred);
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
    auto series = [&](double MapPose::*field) {
      std::vector<double> values(n);
      for (std::size_t i = 0; i < n; ++i) values[i] = poses[i].*field;
      return values;
    };
    splines_.emplace_back(angles, closed_);
    splines_.emplace_back(series(&MapPose::s11), closed_);
    splines_.emplace_back(series(&MapPose::s12), closed_);
    splines_.emplace_back(series(&MapPose::s22), closed_);
    splines_.emplace_back(series(&MapPose::tx), closed_);
    splines_.emplace_back(series(&MapPose::ty), closed_);
  }
}

Coefficients FilmPath::At(double u) const {
  Coefficients coef{};
  if (kind_ == PathKind::kStraight) {
    for (std::size_t k = 1; k <= 12; ++k) coef[k] = splines_[k - 1].At(u);
    return coef;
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
  return coef;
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

Coefficients FilmPath::Frame(std::uint64_t frame, std::uint64_t frames) const {
  const int key = KeyOfFrame(frame, frames);
  if (key >= 0) return codes_[std::size_t(key)];
  return At(FrameParameter(frame, frames));
}

}  // namespace ifs::film
