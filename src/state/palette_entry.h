#pragma once
// One colour register of the 256-colour adapter: three 6-bit intensities
// (0..63), red first. The palette goes to the adapter as raw bytes, so the
// layout is fixed.

#include <array>
#include <cstdint>

namespace ifs {

struct PaletteEntry {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};
static_assert(sizeof(PaletteEntry) == 3, "palette entries are packed RGB triples");

using Palette = std::array<PaletteEntry, 256>;

// A 6-bit register value as an 8-bit intensity, as the image files and the
// window show it: times 4, so 63 becomes 252 (the two low bits stay 0).
constexpr std::uint8_t EightBit(std::uint8_t six_bit) { return static_cast<std::uint8_t>(six_bit * 4); }

}  // namespace ifs
