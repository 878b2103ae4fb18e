#include "display/plot.h"

#include <cmath>

#include "display/captions.h"
#include "display/palette.h"
#include "search/constants.h"
#include "search/rounding.h"

namespace ifs {

void SetupScreen(SearchContext& ctx) {
  SearchState& s = ctx.s;
  ctx.platform.screen->SetMode800x600();
  LoadPalette(ctx);
  DrawTitle(ctx);
  const double dx = double((static_cast<long double>(s.xmax) - s.xmin) * kTenth);
  const double dy = double((static_cast<long double>(s.ymax) - s.ymin) * kTenth);
  s.xl = double(static_cast<long double>(s.xmin) - dx);
  s.xh = double(static_cast<long double>(s.xmax) + dx);
  s.yl = double(static_cast<long double>(s.ymin) - dy);
  s.yh = double(static_cast<long double>(s.ymax) + dy);
}

void PlotStep(SearchContext& ctx) {
  SearchState& s = ctx.s;
  if (s.n == kSetupAt) SetupScreen(ctx);
  if (s.xl < s.x && s.x < s.xh && s.yl < s.y && s.y < s.yh && s.n > kSetupAt) {
    Screen& screen = *ctx.platform.screen;
    const long double w = screen.GetMaxX();
    const long double h = screen.GetMaxY();
    // Rounded to nearest, ties to even (399.5 -> 400, 224.5 -> 224).
    const auto px = static_cast<std::int16_t>(
        RoundHalfEven((static_cast<long double>(s.x) - s.xl) * w / (static_cast<long double>(s.xh) - s.xl)));
    const auto py = static_cast<std::int16_t>(
        RoundHalfEven((static_cast<long double>(s.yh) - s.y) * h / (static_cast<long double>(s.yh) - s.yl)));
    screen.DrawPoint(1, s.colour, px, py);
  }
}

}  // namespace ifs
