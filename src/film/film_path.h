#pragma once
// The path of a film: the twelve coefficients moving through each code in
// turn. Every map is taken apart into its pose (film/map_pose.h: angle,
// symmetric stretch, translation) and each of its six numbers follows a C2
// cubic spline through the codes' values (film/cubic_spline.h), so the
// motion has no jerk at a code; a closed path comes back to the first code
// and goes round again without a seam. Angles are unwound so that from one
// code to the next each map turns the shorter way.
//
// The straight path splines the twelve coefficients themselves (between two
// codes: the straight line), for comparison.
//
// The frames of a film of n frames lie at equal steps of the parameter u:
// an open path from the first code (u = 0) to the last (u = codes - 1), its
// first and last frames on them; a closed path from the first code round
// to just before it again. A frame that falls on a code has exactly that
// code's coefficients.

#include <array>
#include <cstdint>
#include <vector>

#include "film/cubic_spline.h"

namespace ifs::film {

using Coefficients = std::array<double, 13>;  // coef[1..12], as the search holds them

enum class PathKind { kPolar, kStraight };

class FilmPath {
 public:
  // At least one code; `closed` comes back to the first.
  FilmPath(std::vector<Coefficients> codes, bool closed, PathKind kind = PathKind::kPolar);

  // The coefficients at u (0 to segments()).
  Coefficients At(double u) const;
  // Frame `frame` of `frames` (at least 2, or 1 for a still).
  Coefficients Frame(std::uint64_t frame, std::uint64_t frames) const;
  // Where frame `frame` lies on the path, and the code it falls on, or -1.
  double FrameParameter(std::uint64_t frame, std::uint64_t frames) const;
  int KeyOfFrame(std::uint64_t frame, std::uint64_t frames) const;

  int segments() const { return closed_ ? int(codes_.size()) : int(codes_.size()) - 1; }
  bool closed() const { return closed_; }

 private:
  std::vector<Coefficients> codes_;
  bool closed_;
  PathKind kind_;
  // kPolar: per map the angle, s11, s12, s22, tx, ty; kStraight: coef[1..12].
  std::vector<CubicSpline> splines_;
  // kPolar, closed: how far each map's angle has turned after a whole loop.
  std::array<double, 2> winding_{0, 0};
};

}  // namespace ifs::film
