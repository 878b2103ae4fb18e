#pragma once
// One picture of a film: 8-bit RGB, rows top to bottom.

#include <cstdint>
#include <vector>

namespace ifs::film {

struct RgbFrame {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // 3 bytes a pixel

  RgbFrame() = default;
  RgbFrame(std::uint32_t w, std::uint32_t h) : width(w), height(h), pixels(std::size_t(w) * h * 3, 0) {}
  std::uint8_t* row(std::uint32_t y) { return pixels.data() + std::size_t(y) * width * 3; }
  const std::uint8_t* row(std::uint32_t y) const { return pixels.data() + std::size_t(y) * width * 3; }
};

}  // namespace ifs::film
