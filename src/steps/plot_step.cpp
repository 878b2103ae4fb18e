#include "steps/plot_step.h"

#include <cstdint>

#include "drawing/plot_window.h"
#include "state/constants.h"
#include "state/rounding.h"

namespace ifs {

void PlotStep(SearchState& s, Screen& screen) {
  if (s.n == kSetupAt) SetupScreen(s, screen);
  if (s.xl < s.x && s.x < s.xh && s.yl < s.y && s.y < s.yh && s.n > kSetupAt) {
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
