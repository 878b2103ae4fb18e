#include "drawing/palette.h"

#include <cmath>

namespace ifs {
namespace {

constexpr double kStep = double(0.02464f);
constexpr double kGreenPhase = double(4.1888f);
constexpr double kRedPhase = double(2.0944f);

std::uint8_t Intensity(long double angle) { return static_cast<std::uint8_t>(std::floor(32 * std::cos(angle) + 32)); }

}  // namespace

Palette BuildPalette() {
  Palette palette{};
  for (int i = 1; i <= 254; ++i) {
    const long double t = static_cast<long double>(i) * kStep;
    PaletteEntry& entry = palette[std::size_t(i)];
    entry.blue = Intensity(t);
    entry.green = Intensity(t + kGreenPhase);
    entry.red = Intensity(t + kRedPhase);
  }
  palette[255] = {63, 63, 63};
  return palette;
}

void LoadPalette(Screen& screen, const Palette& palette) {
  screen.SetPalette(palette.data(), 0, 255);
  screen.SetPalette(palette.data(), 0, 255);
}

}  // namespace ifs
