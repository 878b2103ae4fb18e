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
//
// Which of a code's maps goes with which of the next code's: the two
// maps of a system can be taken in either order (the same attractor), and
// the path takes, for each code after the first, the order in which its
// maps are nearer the previous code's. A map whose determinant changes
// sign between two codes passes through a flat map on the way, and with it
// through dust and fans of straight lines; the order that keeps both signs
// is taken first, then the one whose coefficients move the least. A frame
// that falls on a code has the code's own order.
//
// Map 1's probability follows a spline through the codes' own (each from
// the determinants, as the search has it), kept within 0 and 1, rather than
// the determinants of each frame's maps: a map that turns from a
// reflection into a rotation passes through a flat map, whose determinant
// of 0 would leave it no points at all, and the attractor would fall onto
// the other map's fixed point for as long as the turn takes. Flame
// animators interpolate their weights the same way. So does each map's
// end of the colour coordinate (0 for a code's map 1, 1 for its map 2), so
// that a map taken in the other order at the next code turns its colour
// over on the way.

#include <array>
#include <cstdint>
#include <vector>

#include "film/cubic_spline.h"

namespace ifs::film {

using Coefficients = std::array<double, 13>;  // coef[1..12], as the search holds them

enum class PathKind { kPolar, kStraight };

// A frame's system: its maps, map 1's probability and where each map moves
// the colour coordinate.
struct FrameSystem {
  Coefficients coef{};
  double p1 = 0.5;
  std::array<double, 2> colour_ends{0, 1};
};

// How far the maps of `b` are from those of `a`, in the order nearer: a
// determinant that changes sign counts for more than any move of the
// coefficients.
double MapsApart(const Coefficients& a, const Coefficients& b);

class FilmPath {
 public:
  // At least one code; `closed` comes back to the first.
  FilmPath(std::vector<Coefficients> codes, bool closed, PathKind kind = PathKind::kPolar);

  // The system at u (0 to segments()), and of frame `frame` of `frames`
  // (at least 2, or 1 for a still): on a code, exactly the code's.
  FrameSystem SystemAt(double u) const;
  FrameSystem FrameOf(std::uint64_t frame, std::uint64_t frames) const;
  // Their coefficients alone.
  Coefficients At(double u) const { return SystemAt(u).coef; }
  Coefficients Frame(std::uint64_t frame, std::uint64_t frames) const { return FrameOf(frame, frames).coef; }
  // Whether code `k`'s maps are taken in the other order on the way to it.
  bool Swapped(std::size_t k) const { return swapped_[k]; }
  // Where frame `frame` lies on the path, and the code it falls on, or -1.
  double FrameParameter(std::uint64_t frame, std::uint64_t frames) const;
  int KeyOfFrame(std::uint64_t frame, std::uint64_t frames) const;

  int segments() const { return closed_ ? int(codes_.size()) : int(codes_.size()) - 1; }
  bool closed() const { return closed_; }

 private:
  std::vector<Coefficients> codes_;
  bool closed_;
  PathKind kind_;
  std::vector<bool> swapped_;       // per code: its maps in the other order
  std::vector<FrameSystem> keys_;   // the codes as the path takes them, their maps in that order
  // kPolar: per map the angle, s11, s12, s22, tx, ty; kStraight: coef[1..12].
  std::vector<CubicSpline> splines_;
  std::vector<CubicSpline> weights_;  // map 1's probability, then each map's colour end
  // kPolar, closed: how far each map's angle has turned after a whole loop.
  std::array<double, 2> winding_{0, 0};
};

}  // namespace ifs::film
