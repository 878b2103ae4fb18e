#include "output/thumbnail.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "output/png_file.h"
#include "state/palette_entry.h"

namespace ifs {
namespace {

// sRGB's transfer function and its inverse, on 0..1.
double ToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

struct LightTables {
  std::array<double, 256> linear{};      // of each 8-bit value
  std::array<double, 255> boundary{};    // linear light halfway (in stored values) between v and v + 1
};

const LightTables& Tables() {
  static const LightTables tables = [] {
    LightTables t;
    for (int v = 0; v < 256; ++v) t.linear[std::size_t(v)] = ToLinear(v / 255.0);
    for (int v = 0; v < 255; ++v) t.boundary[std::size_t(v)] = ToLinear((v + 0.5) / 255.0);
    return t;
  }();
  return tables;
}

// The 8-bit value whose light is nearest `light`, as the stored values go:
// the number of halfway points below it.
std::uint8_t ToStored(const LightTables& t, double light) {
  return std::uint8_t(std::upper_bound(t.boundary.begin(), t.boundary.end(), light) - t.boundary.begin());
}

// The screen as the PNG copy holds it.
IndexedImage ImageOf(const Screen& screen) {
  IndexedImage image;
  image.pixels = screen.Pixels();
  const Palette& registers = screen.Registers();
  for (std::size_t k = 0; k < registers.size(); ++k) {
    image.colours[3 * k] = EightBit(registers[k].red);
    image.colours[3 * k + 1] = EightBit(registers[k].green);
    image.colours[3 * k + 2] = EightBit(registers[k].blue);
  }
  return image;
}

}  // namespace

std::vector<std::uint8_t> MakeThumbnail(const IndexedImage& image) {
  const LightTables& t = Tables();
  // The light of every colour, channel by channel.
  std::array<std::array<double, 3>, 256> light{};
  for (std::size_t k = 0; k < light.size(); ++k) {
    for (std::size_t c = 0; c < 3; ++c) light[k][c] = t.linear[image.colours[3 * k + c]];
  }
  std::vector<std::uint8_t> out(std::size_t(kThumbWidth) * kThumbHeight * 3);
  constexpr double kBlock = kThumbScale * kThumbScale;
  for (int ty = 0; ty < kThumbHeight; ++ty) {
    for (int tx = 0; tx < kThumbWidth; ++tx) {
      std::array<double, 3> sum{};
      for (int dy = 0; dy < kThumbScale; ++dy) {
        const std::uint8_t* row =
            image.pixels.data() + std::size_t(ty * kThumbScale + dy) * Screen::kWidth + std::size_t(tx * kThumbScale);
        for (int dx = 0; dx < kThumbScale; ++dx) {
          const std::array<double, 3>& l = light[row[dx]];
          for (int c = 0; c < 3; ++c) sum[std::size_t(c)] += l[std::size_t(c)];
        }
      }
      std::uint8_t* px = &out[(std::size_t(ty) * kThumbWidth + std::size_t(tx)) * 3];
      for (int c = 0; c < 3; ++c) px[c] = ToStored(t, sum[std::size_t(c)] / kBlock);
    }
  }
  return out;
}

std::vector<std::uint8_t> MakeThumbnail(const Screen& screen) { return MakeThumbnail(ImageOf(screen)); }

bool WriteThumbnail(const Screen& screen, const std::filesystem::path& path, std::string& why) {
  return WriteThumbnail(ImageOf(screen), path, why);
}

bool WriteThumbnail(const IndexedImage& image, const std::filesystem::path& path, std::string& why) {
  const std::vector<std::uint8_t> pixels = MakeThumbnail(image);
  PngLayout layout;
  layout.width = kThumbWidth;
  layout.height = kThumbHeight;
  layout.kind = PngLayout::Kind::kRgb8;
  const std::size_t row_bytes = PngRowBytes(layout);
  return WritePng(path, layout, {},
                  [&](std::uint32_t y, std::uint8_t* row) {
                    std::memcpy(row, pixels.data() + std::size_t(y) * row_bytes, row_bytes);
                  },
                  why);
}

}  // namespace ifs
