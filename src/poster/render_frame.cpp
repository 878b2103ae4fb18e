#include "poster/render_frame.h"

#include <algorithm>

#include "state/constants.h"

namespace ifs {

RenderFrame FitFrame(const OrbitBox& box, std::uint32_t width, std::uint32_t height, bool stretch) {
  RenderFrame f;
  f.width = width;
  f.height = height;
  const long double w = static_cast<long double>(box.xmax) - box.xmin;
  const long double h = static_cast<long double>(box.ymax) - box.ymin;
  const long double cx = (static_cast<long double>(box.xmin) + box.xmax) / 2;
  const long double cy = (static_cast<long double>(box.ymin) + box.ymax) / 2;
  // A degenerate extent borrows the other one.
  const long double we = w > 0 ? w : h > 0 ? h : 1;
  const long double he = h > 0 ? h : we;
  if (stretch) {
    // The search's plot window: the box widened by 10 % of its extent on
    // each side (margins rounded to double first, as SetupScreen does).
    const double dx = double(we * kTenth);
    const double dy = double(he * kTenth);
    const long double xl = (w > 0 ? static_cast<long double>(box.xmin) : cx - we / 2) - dx;
    const long double xh = (w > 0 ? static_cast<long double>(box.xmax) : cx + we / 2) + dx;
    const long double yl = (h > 0 ? static_cast<long double>(box.ymin) : cy - he / 2) - dy;
    const long double yh = (h > 0 ? static_cast<long double>(box.ymax) : cy + he / 2) + dy;
    f.x0 = double(xl);
    f.y0 = double(yh);
    f.sx = double(width / (xh - xl));
    f.sy = double(height / (yh - yl));
    return f;
  }
  const long double span_x = we * (1 + 2 * static_cast<long double>(kFrameMargin));
  const long double span_y = he * (1 + 2 * static_cast<long double>(kFrameMargin));
  // Only a real extent limits the scale; a borrowed one just centres.
  long double scale = std::min(width / span_x, height / span_y);
  if (!(w > 0) && h > 0) scale = height / span_y;
  if (!(h > 0) && w > 0) scale = width / span_x;
  f.sx = f.sy = double(scale);
  f.x0 = double(cx - width / (2 * scale));
  f.y0 = double(cy + height / (2 * scale));
  return f;
}

}  // namespace ifs
