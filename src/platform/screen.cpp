#include "platform/screen.h"

#include <algorithm>

#include "platform/display.h"
#include "platform/font_8x14.h"

namespace ifs {

Screen::Screen(Display* display) : display_(display), pixels_(std::size_t(kWidth) * kHeight, 0) {}

std::int16_t Screen::DetectSvga() {
  const std::int16_t code = (display_ == nullptr || display_->Available()) ? 1 : 0;
  SetVideoMode(mode_);
  return code;
}

void Screen::SetVideoMode(std::int16_t mode) {
  if (mode == kMode800x600) {
    SetMode800x600();
    return;
  }
  if (InGraphics() && display_ != nullptr) display_->LeaveGraphics();
  mode_ = mode;
  ++generation_;
}

void Screen::ClearGraphics() {
  std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
  // A mode switch loads the adapter's default colours: a grey ramp here.
  for (std::size_t k = 0; k < registers_.size(); ++k) {
    const auto level = static_cast<std::uint8_t>(k >> 2);
    registers_[k] = {level, level, level};
  }
  ++generation_;
}

std::int16_t Screen::SetMode800x600() {
  const bool was_graphics = InGraphics();
  mode_ = kMode800x600;
  ClearGraphics();
  if (display_ == nullptr || was_graphics) return 1;
  return display_->EnterGraphics() ? 1 : 0;
}

std::int16_t Screen::SetPalette(const PaletteEntry* table, std::int16_t first, std::int16_t last) {
  if (first < 0 || first > last || last > 255) return 0;
  for (int k = first; k <= last; ++k) registers_[std::size_t(k)] = table[k];
  ++generation_;
  return 1;
}

std::int16_t Screen::DrawText(std::int16_t mode, std::int16_t fg, std::int16_t bg, std::string_view text,
                              std::int16_t x, std::int16_t y) {
  if (mode != 1 || !InGraphics()) return 1;
  const auto& font = platform::Font8x14();
  const auto fore = static_cast<std::uint8_t>(fg);
  const auto back = static_cast<std::uint8_t>(bg);
  int left = x;
  for (unsigned char ch : text) {
    const platform::Glyph& glyph = font[ch];
    for (int row = 0; row < platform::kGlyphHeight; ++row) {
      const int py = y + row;
      if (py < 0 || py >= kHeight) continue;
      for (int col = 0; col < platform::kGlyphWidth; ++col) {
        const int px = left + col;
        if (px < 0 || px >= kWidth) continue;
        const bool set = (glyph[std::size_t(row)] >> (7 - col)) & 1;
        pixels_[std::size_t(py) * kWidth + std::size_t(px)] = set ? fore : back;
      }
    }
    left += platform::kGlyphWidth;
  }
  ++generation_;
  return 1;
}

}  // namespace ifs
