#pragma once
// The worth of a find: one number from 0 to 1 that orders finds as a
// person choosing pictures for a wall would, made from the picture the
// find makes rather than from its orbit's numbers (the dimension and the
// Lyapunov exponent do not tell a fern from a blob or a starburst).
//
// The picture is the measuring orbit's points (search/form_measures.h) on
// a grid of 48 x 36 square cells in the frame a poster gives it by default:
// the box of the bulk of the points (kDefaultFrameShare, each side cutting
// off as many), centred. Of the cells it lights, five measures:
//
// - dimension: the box-counting dimension of the lit cells, from the cells
//   lit at scales of 1, 2, 4 and 8 cells (the least-squares slope); a
//   line or a starburst's rays are near 1, dust below it, a filled mass
//   near 2;
// - fill: the share of the grid lit;
// - solid: the share of the lit picture, at half the resolution, whose
//   eight neighbours are all lit: a blob is nearly all solid, a picture with
//   detail inside its fill (holes, veins, spirals) far less;
// - faint: the share of the lit cells holding under a quarter of the lit
//   cells' mean count: what a poster shows dim. A starburst's rays, a small
//   core that holds most of the points, and dust are faint;
// - straight: how straight the lit picture is around each lit cell, the
//   coherence of the lit cells within three cells of it (1 on a straight
//   line, 0 spread evenly every way), the mean over the lit cells: lines
//   and bundles of them are straight, curls, fronds and filled shapes not.
//
// The worth is the product of a gate for each way a picture fails (a gate
// rises straight from 0.1 to 1 between two bounds, so that the finds that
// fail one are still ordered by the rest) and a preference for the larger
// picture:
//
//   worth = g(dimension; 1.1, 1.5) g(solid; 0.85, 0.45) g(faint; 0.6, 0.3)
//           g(spread; 0.3, 0.8) g(straight; 0.75, 0.35) (0.5 + fill) / 1.5
//
// (the spread, the orbit's bulk over its box of nearly all, is low for a
// small core with rays reaching far out). Each measure and bound was chosen
// on posters labelled by eye before the score existed (tests/data/labelled,
// bench/worth_bench.py).

#include <span>

#include "search/trimmed_box.h"

namespace ifs {

constexpr int kWorthGridWidth = 48;
constexpr int kWorthGridHeight = 36;

struct PictureMeasures {
  double dimension = 0;
  double fill = 0;
  double solid = 0;
  double faint = 0;
  double straight = 0;
};

// The picture of the points (xs[i], ys[i]) in `frame`; a frame without
// extent, or no point in it, lights nothing (all measures 0).
PictureMeasures MeasurePicture(std::span<const double> xs, std::span<const double> ys, const OrbitBox& frame);

// The worth of a picture with its orbit's spread; 0 for a picture that
// lights nothing.
double WorthOf(const PictureMeasures& picture, double spread);

}  // namespace ifs
