#pragma once
// A fingerprint of the shape a find's two maps make, the same when the
// picture is turned, mirrored, scaled, moved or recoloured, and the family
// of finds whose fingerprints are close.
//
// The shape is drawn by an orbit of its own: the chaos game of the two
// maps, taken in an order of their own (by the trace, determinant and size
// of their linear parts, so that swapping the maps, which swaps their
// colours, draws the same orbit), on one fixed stream for every code, in
// the measuring orbit's chains (search/form_measures.h: 4096 points).
// A copy of the maps turned, mirrored, scaled or moved then draws the same
// points turned, mirrored, scaled or moved, so the measures below, which
// do not see any of that, come out the same.
//
// Of the points: the centre is the mean of the 95 % nearest to their mean,
// and the scale their median distance from it.
// The plane about the centre is cut into six rings (out to 0.5, 0.8, 1,
// 1.25, 1.6 and 2.2 times the scale; points farther out are left out),
// and the fingerprint is
//
// - the share of the points in each ring (six numbers): how the mass lies
//   from the centre out;
// - for k = 1 to 4, the sum over the rings of |sum of e^(i k angle)| over
//   the points of the ring, over all points: how strongly the picture
//   repeats k times round its centre (a turn shifts each angle, a mirror
//   negates them: neither changes these).
//
// A family is the fingerprint rounded to multiples of kFamilyStep, written
// as a key of ten letters: copies of one shape always share it (but for a
// number that falls within rounding of a step's edge), shapes that differ
// by little often do.

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace ifs {

constexpr std::size_t kShapeRings = 6;
constexpr std::size_t kShapeHarmonics = 4;
using ShapeFingerprint = std::array<double, kShapeRings + kShapeHarmonics>;

constexpr double kFamilyStep = 0.04;

// The fingerprint of the points (xs[i], ys[i]); all zero for fewer than 16
// points or none apart.
ShapeFingerprint FingerprintOfPoints(std::span<const double> xs, std::span<const double> ys);

// The fingerprint of the shape of a valid code's maps (state/code.h).
ShapeFingerprint ShapeFingerprintOf(std::string_view code);

// The family's key of a fingerprint: a letter for each number, "a" + its
// multiple of kFamilyStep (none is above 1).
std::string FamilyOf(const ShapeFingerprint& fingerprint);

// ... and of a valid code.
std::string FamilyOfCode(std::string_view code);

}  // namespace ifs
