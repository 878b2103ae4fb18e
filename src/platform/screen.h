#pragma once
// The video adapter as the search sees it: an in-memory 800 x 600 screen of
// colour indices, 256 six-bit colour registers and the current video mode.
// Drawing never leaves memory; a Display, when there is one, is told about
// mode changes and shows the memory through its own means.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "state/palette_entry.h"

namespace ifs {

class Display;

// Video mode numbers: the colour text mode found at start, and the
// 800 x 600 mode with 256 colours.
constexpr std::int16_t kTextMode = 0x03;
constexpr std::int16_t kMode800x600 = 0x103;

class Screen {
 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;

  // Without a display the screen lives in memory only.
  explicit Screen(Display* display = nullptr);
  // Shows this screen on `display` from now on (null: memory only).
  void AttachDisplay(Display* display) { display_ = display; }

  // Adapter code, 0 when no usable adapter is found. It sets the current
  // mode again, as the detection did on the old hardware.
  std::int16_t DetectSvga();
  std::int16_t GetVideoMode() const { return mode_; }
  void SetVideoMode(std::int16_t mode);
  // 1 on success, 0 when the display cannot show the mode (the in-memory
  // screen is set up all the same). Clears to colour 0, default colours.
  std::int16_t SetMode800x600();

  bool InGraphics() const { return mode_ == kMode800x600; }
  std::int16_t GetMaxX() const { return InGraphics() ? kWidth - 1 : 79; }
  std::int16_t GetMaxY() const { return InGraphics() ? kHeight - 1 : 24; }

  // Mode 1 sets the pixel to the low byte of the colour; points off the
  // screen, and any point while in text mode, are dropped.
  void DrawPoint(std::int16_t mode, std::int16_t colour, std::int16_t x, std::int16_t y) {
    if (mode != 1 || !InGraphics()) return;
    if (static_cast<std::uint16_t>(x) >= kWidth || static_cast<std::uint16_t>(y) >= kHeight) return;
    pixels_[std::size_t(y) * kWidth + std::size_t(x)] = static_cast<std::uint8_t>(colour);
    ++generation_;
  }
  // DrawPoint(1, colour, x, y) for a caller that knows the screen to be in
  // graphics mode and the point on it: index = y x kWidth + x.
  void DrawKnownPoint(std::size_t index, std::uint8_t colour) {
    pixels_[index] = colour;
    ++generation_;
  }

  // Loads registers first..last from entries first..last of `table`. 1, or 0
  // (nothing loaded) unless 0 <= first <= last <= 255.
  std::int16_t SetPalette(const PaletteEntry* table, std::int16_t first, std::int16_t last);

  // Text in the built-in 8 x 14 font with opaque cells; pixels off the screen
  // are dropped. Returns 1.
  std::int16_t DrawText(std::int16_t mode, std::int16_t fg, std::int16_t bg, std::string_view text, std::int16_t x,
                        std::int16_t y);

  // A copy of the pixels, the registers and the mode, shown on no display:
  // what a save of the screen as it is now needs, whatever is drawn next.
  Screen Snapshot() const {
    Screen copy(*this);
    copy.display_ = nullptr;
    return copy;
  }

  // Read-back for the image writers and the window.
  std::uint8_t Pixel(int x, int y) const { return pixels_[std::size_t(y) * kWidth + std::size_t(x)]; }
  const std::uint8_t* Row(int y) const { return pixels_.data() + std::size_t(y) * kWidth; }
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
  const Palette& Registers() const { return registers_; }
  // Changes whenever a pixel or a register changes; a display presents only
  // when it has moved on.
  std::uint64_t Generation() const { return generation_; }

 private:
  void ClearGraphics();

  Display* display_;
  std::int16_t mode_ = kTextMode;
  std::vector<std::uint8_t> pixels_;
  Palette registers_{};
  std::uint64_t generation_ = 0;
};

}  // namespace ifs
