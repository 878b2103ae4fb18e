#pragma once
// The record of every variable of one search. All fields are zero when a
// search starts; each step reads and writes them directly.

#include <array>
#include <cstdint>
#include <string>

#include "state/palette_entry.h"

namespace ifs {

// The state word of the driver's loop.
constexpr std::int16_t STATE_QUIT = 0;
constexpr std::int16_t STATE_NEW = 2;
constexpr std::int16_t STATE_ITERATE = 3;

struct SearchState {
  std::int16_t oldmode = 0;  // video mode found at start, restored at exit
  std::int16_t state = 0;    // STATE_QUIT, STATE_NEW or STATE_ITERATE

  double x = 0, y = 0;    // current point of the orbit
  double xe = 0, ye = 0;  // shadow point, about 1e-5 from the current point

  double det1 = 0, det2 = 0;      // absolute determinants of map 1 and map 2
  double p1 = 0;                  // probability of choosing map 1
  double lsum = 0;                // sum of ln(squared growth of the separation)
  double n = 0;                   // iteration counter: 1 during the first iteration
  double nsmall = 0, nlarge = 0;  // close returns within the small/large radius

  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;  // box of iterations 100..1000

  std::int16_t mapofs = 0;  // 0 while map 1 is current, 6 while map 2 is
  std::int16_t run2 = 0;    // length of the current run of map-2 choices
  std::int16_t run1 = 0;    // length of the current run of map-1 choices
  std::int16_t colour = 0;  // colour index of the point, 1..254 after a step

  double xnew = 0, ynew = 0;  // image of the current point

  double xl = 0, xh = 0, yl = 0, yh = 0;  // plot window, fixed at iteration 1000

  double dim = 0;   // correlation dimension estimate (carried across candidates)
  double lyap = 0;  // Lyapunov exponent estimate, bits per iteration

  double d2max = 0;       // squared box diagonal at iteration 200
  double xp = 0, yp = 0;  // reference point of the dimension estimate

  std::int16_t saverc = 0;  // result of the last image save: 1 written, 0 not, -1 refused

  std::string code;   // "a" + one letter A..Y per coefficient
  std::string fname;  // first 8 characters of code + ".PCX"

  // Coefficients, index 1..12 (entry 0 is unused so the maps read as
  // coef[m + 1] .. coef[m + 6] with m = mapofs). Map 1 is 1..6, map 2 is 7..12.
  std::array<double, 13> coef{};

  Palette palette{};
};

}  // namespace ifs
