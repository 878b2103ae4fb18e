#pragma once
// The built-in 8 x 14 screen font used to draw text into the frame.

#include <array>
#include <cstdint>

namespace ifs::platform {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 14;
using Glyph = std::array<std::uint8_t, kGlyphHeight>;  // row 0 = top; bit 7 = leftmost pixel

// Glyphs for the 256 character codes at their code page 437 positions.
// Printable ASCII (32..126) is drawn; every other code is a blank cell.
const std::array<Glyph, 256>& Font8x14();

}  // namespace ifs::platform
