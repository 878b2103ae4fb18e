#include "drawing/plot_window.h"

#include "drawing/captions.h"
#include "drawing/palette.h"
#include "state/constants.h"

namespace ifs {

void SetupScreen(SearchState& s, Screen& screen) {
  screen.SetMode800x600();
  LoadPalette(screen, s.palette);
  DrawTitle(screen);
  const double dx = double((static_cast<long double>(s.xmax) - s.xmin) * kTenth);
  const double dy = double((static_cast<long double>(s.ymax) - s.ymin) * kTenth);
  s.xl = double(static_cast<long double>(s.xmin) - dx);
  s.xh = double(static_cast<long double>(s.xmax) + dx);
  s.yl = double(static_cast<long double>(s.ymin) - dy);
  s.yh = double(static_cast<long double>(s.ymax) + dy);
}

}  // namespace ifs
