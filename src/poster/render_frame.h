#pragma once
// Where the poster's cells lie in the plane. The frame is fitted to a box
// of the orbit: by default with square cells, the box centred and a margin
// of 5 % of its larger relative extent; stretched, as the search screen
// does it, the box widened by 10 % of its width and height on each side and
// x and y scaled independently. Cell (i, j) covers x0 + [i, i + 1) / sx and
// y0 - [j, j + 1) / sy: row 0 is at the top, larger y is higher up.
//
// The box is the one that holds a share of the points the search would
// plot (search/trimmed_box.h: each side cuts off as many of them): by
// default the bulk, kDefaultFrameShare, so that the rays of an attractor
// that reaches far out from a small core run off the edges and the core
// fills the picture; 1 for the box of every point.

#include <cstdint>

#include "search/trimmed_box.h"

namespace ifs {

struct RenderFrame {
  std::uint32_t width = 0, height = 0;  // cells
  double x0 = 0, y0 = 0;                // left edge, top edge
  double sx = 1, sy = 1;                // cells per unit

  // Index (row-major) of the cell holding (x, y), or -1 outside the frame.
  std::int64_t CellOf(double x, double y) const {
    const double u = double((static_cast<long double>(x) - x0) * sx);
    const double v = double((static_cast<long double>(y0) - y) * sy);
    if (!(u >= 0 && u < width && v >= 0 && v < height)) return -1;
    return static_cast<std::int64_t>(v) * width + static_cast<std::int64_t>(u);
  }
};

constexpr double kFrameMargin = double(0.05f);

// The frame of width x height cells for `box`. A box of no width or no
// height takes the other extent (or 1 if it has neither) so that it is
// still centred and visible.
RenderFrame FitFrame(const OrbitBox& box, std::uint32_t width, std::uint32_t height, bool stretch);

}  // namespace ifs
