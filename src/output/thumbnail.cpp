#include "output/thumbnail.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <png.h>

#include "output/png_file.h"
#include "state/palette_entry.h"

namespace ifs {
namespace {

// sRGB's transfer function and its inverse, on 0..1.
double ToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// Light is looked up in steps of 1/kSteps: no two halfway points below are
// much closer than that, so a step holds one or two of them.
constexpr int kSteps = 4096;

struct LightTables {
  std::array<double, 256> linear{};              // of each 8-bit value
  std::array<double, 255> boundary{};            // linear light halfway (in stored values) between v and v + 1
  std::array<std::uint8_t, kSteps + 1> below{};  // halfway points at or below k / kSteps
};

const LightTables& Tables() {
  static const LightTables tables = [] {
    LightTables t;
    for (int v = 0; v < 256; ++v) t.linear[std::size_t(v)] = ToLinear(v / 255.0);
    for (int v = 0; v < 255; ++v) t.boundary[std::size_t(v)] = ToLinear((v + 0.5) / 255.0);
    for (int k = 0; k <= kSteps; ++k) {
      const double light = double(k) / kSteps;
      t.below[std::size_t(k)] =
          std::uint8_t(std::upper_bound(t.boundary.begin(), t.boundary.end(), light) - t.boundary.begin());
    }
    return t;
  }();
  return tables;
}

// The 8-bit value whose light is nearest `light` (0 to 1), as the stored
// values go: the number of halfway points at or below it, counted from the
// step's, one way or the other.
std::uint8_t ToStored(const LightTables& t, double light) {
  const int step = std::clamp(int(light * kSteps), 0, kSteps);
  std::size_t v = t.below[std::size_t(step)];
  while (v < t.boundary.size() && t.boundary[v] <= light) ++v;
  while (v > 0 && t.boundary[v - 1] > light) --v;
  return std::uint8_t(v);
}

// The colours of the screen's registers as the PNG copy holds them.
std::array<std::uint8_t, 768> ColoursOf(const Screen& screen) {
  std::array<std::uint8_t, 768> colours{};
  const Palette& registers = screen.Registers();
  for (std::size_t k = 0; k < registers.size(); ++k) {
    colours[3 * k] = EightBit(registers[k].red);
    colours[3 * k + 1] = EightBit(registers[k].green);
    colours[3 * k + 2] = EightBit(registers[k].blue);
  }
  return colours;
}

// The 4 x 4 block at `top_left` is of one colour index: then its average is
// that colour itself (the 16 equal lights average to the same light, well
// inside the stored value's interval), and most of a screen is such blocks.
bool OneColour(const std::uint8_t* top_left) {
  const std::uint8_t v = top_left[0];
  for (int dy = 0; dy < kThumbScale; ++dy) {
    const std::uint8_t* row = top_left + std::size_t(dy) * Screen::kWidth;
    for (int dx = 0; dx < kThumbScale; ++dx) {
      if (row[dx] != v) return false;
    }
  }
  return true;
}

std::vector<std::uint8_t> Thumbnail(const std::uint8_t* pixels, const std::array<std::uint8_t, 768>& colours) {
  const LightTables& t = Tables();
  // The light of every colour, channel by channel.
  std::array<std::array<double, 3>, 256> light{};
  for (std::size_t k = 0; k < light.size(); ++k) {
    for (std::size_t c = 0; c < 3; ++c) light[k][c] = t.linear[colours[3 * k + c]];
  }
  std::vector<std::uint8_t> out(std::size_t(kThumbWidth) * kThumbHeight * 3);
  constexpr double kBlock = kThumbScale * kThumbScale;
  for (int ty = 0; ty < kThumbHeight; ++ty) {
    for (int tx = 0; tx < kThumbWidth; ++tx) {
      const std::uint8_t* block =
          pixels + std::size_t(ty * kThumbScale) * Screen::kWidth + std::size_t(tx * kThumbScale);
      std::uint8_t* px = &out[(std::size_t(ty) * kThumbWidth + std::size_t(tx)) * 3];
      if (OneColour(block)) {
        for (std::size_t c = 0; c < 3; ++c) px[c] = colours[3 * std::size_t(block[0]) + c];
        continue;
      }
      std::array<double, 3> sum{};
      for (int dy = 0; dy < kThumbScale; ++dy) {
        const std::uint8_t* row = block + std::size_t(dy) * Screen::kWidth;
        for (int dx = 0; dx < kThumbScale; ++dx) {
          const std::array<double, 3>& l = light[row[dx]];
          for (int c = 0; c < 3; ++c) sum[std::size_t(c)] += l[std::size_t(c)];
        }
      }
      for (int c = 0; c < 3; ++c) px[c] = ToStored(t, sum[std::size_t(c)] / kBlock);
    }
  }
  return out;
}

// The thumbnail's rows into `file`: no row filter at zlib's level 1, of
// the settings measured both the quickest (by two to four times) and the
// smallest but for the slow high levels (bench/png_settings_bench.cpp).
bool EncodeThumbnailPixels(const std::vector<std::uint8_t>& pixels, AtomicFile& file, std::string& why) {
  PngLayout layout;
  layout.width = kThumbWidth;
  layout.height = kThumbHeight;
  layout.kind = PngLayout::Kind::kRgb8;
  layout.compression_level = 1;
  layout.filters = PNG_FILTER_NONE;
  const std::size_t row_bytes = PngRowBytes(layout);
  return EncodePng(
      file, layout, {},
      [&](std::uint32_t y, std::uint8_t* row) {
        std::memcpy(row, pixels.data() + std::size_t(y) * row_bytes, row_bytes);
      },
      why);
}

bool WriteThumbnailPixels(const std::vector<std::uint8_t>& pixels, const std::filesystem::path& path,
                          std::string& why) {
  return WriteAtomically(path, why, [&](AtomicFile& file) { return EncodeThumbnailPixels(pixels, file, why); });
}

}  // namespace

std::vector<std::uint8_t> MakeThumbnail(const IndexedImage& image) {
  return Thumbnail(image.pixels.data(), image.colours);
}

std::vector<std::uint8_t> MakeThumbnail(const Screen& screen) {
  return Thumbnail(screen.Pixels().data(), ColoursOf(screen));
}

bool EncodeThumbnail(const Screen& screen, AtomicFile& file, std::string& why) {
  return EncodeThumbnailPixels(MakeThumbnail(screen), file, why);
}

bool WriteThumbnail(const Screen& screen, const std::filesystem::path& path, std::string& why) {
  return WriteThumbnailPixels(MakeThumbnail(screen), path, why);
}

bool WriteThumbnail(const IndexedImage& image, const std::filesystem::path& path, std::string& why) {
  return WriteThumbnailPixels(MakeThumbnail(image), path, why);
}

bool EncodeThumbnail(const std::vector<std::uint8_t>& pixels, AtomicFile& file, std::string& why) {
  return EncodeThumbnailPixels(pixels, file, why);
}

bool WriteThumbnail(const std::vector<std::uint8_t>& pixels, const std::filesystem::path& path, std::string& why) {
  return WriteThumbnailPixels(pixels, path, why);
}

}  // namespace ifs
