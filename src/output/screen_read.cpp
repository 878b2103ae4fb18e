#include "output/screen_read.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "output/pcx_file.h"

namespace ifs {
namespace {

constexpr std::size_t kPixels = std::size_t(Screen::kWidth) * Screen::kHeight;

unsigned Get16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return bytes[at] | (unsigned(bytes[at + 1]) << 8);
}

struct PngErrorSink {
  std::string message;
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngErrorSink*>(png_get_error_ptr(png));
  if (sink != nullptr) sink->message = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

}  // namespace

bool LoadScreen(const IndexedImage& image, Screen& screen, std::string& why) {
  Palette registers{};
  for (std::size_t k = 0; k < registers.size(); ++k) {
    const std::uint8_t* rgb = &image.colours[3 * k];
    if (rgb[0] % 4 != 0 || rgb[1] % 4 != 0 || rgb[2] % 4 != 0) {
      why = "its colours are not the adapter's (colour " + std::to_string(k) + ")";
      return false;
    }
    registers[k] = {std::uint8_t(rgb[0] / 4), std::uint8_t(rgb[1] / 4), std::uint8_t(rgb[2] / 4)};
  }
  screen.SetMode800x600();
  screen.SetPalette(registers.data(), 0, 255);
  for (int y = 0; y < Screen::kHeight; ++y) {
    const std::uint8_t* row = image.pixels.data() + std::size_t(y) * Screen::kWidth;
    for (int x = 0; x < Screen::kWidth; ++x) {
      if (row[x] != 0) screen.DrawPoint(1, row[x], std::int16_t(x), std::int16_t(y));
    }
  }
  return true;
}

bool DecodeScreenPcx(std::span<const std::uint8_t> bytes, Screen& screen, std::string& why) {
  if (bytes.size() < kPcxHeaderSize + 769 || bytes[0] != 10 || bytes[2] != 1 || bytes[3] != 8 || bytes[65] != 1) {
    why = "not a 256-colour PCX file";
    return false;
  }
  const unsigned width = Get16(bytes, 8) - Get16(bytes, 4) + 1;
  const unsigned height = Get16(bytes, 10) - Get16(bytes, 6) + 1;
  const unsigned line = Get16(bytes, 66);
  if (width != unsigned(Screen::kWidth) || height != unsigned(Screen::kHeight) || line < width) {
    why = "not an 800 x 600 picture";
    return false;
  }
  const std::size_t palette_at = bytes.size() - 769;
  if (bytes[palette_at] != kPcxPaletteMarker) {
    why = "its palette is missing";
    return false;
  }
  IndexedImage image;
  std::vector<std::uint8_t>& pixels = image.pixels;
  pixels.resize(kPixels);
  std::vector<std::uint8_t> row(line);
  std::size_t at = kPcxHeaderSize;
  for (unsigned y = 0; y < height; ++y) {
    // Runs do not cross rows (EncodePcxRow encodes each row on its own).
    std::size_t filled = 0;
    while (filled < line) {
      if (at >= palette_at) {
        why = "its pixels are cut off";
        return false;
      }
      std::uint8_t v = bytes[at++];
      std::size_t run = 1;
      if (v >= 192) {
        run = v - 192u;
        if (at >= palette_at) {
          why = "its pixels are cut off";
          return false;
        }
        v = bytes[at++];
      }
      if (filled + run > line) {
        why = "a run crosses the end of row " + std::to_string(y);
        return false;
      }
      std::memset(row.data() + filled, v, run);
      filled += run;
    }
    std::memcpy(pixels.data() + std::size_t(y) * width, row.data(), width);
  }
  if (at != palette_at) {
    why = "it holds more than its pixels and palette";
    return false;
  }
  std::memcpy(image.colours.data(), bytes.data() + palette_at + 1, image.colours.size());
  return LoadScreen(image, screen, why);
}

bool ReadScreenPcx(const std::filesystem::path& path, Screen& screen, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = std::strerror(errno);
    return false;
  }
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    why = "cannot be read";
    return false;
  }
  return DecodeScreenPcx(bytes, screen, why);
}

bool ReadIndexedPng(const std::filesystem::path& path, IndexedImage& image, std::string& why) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    why = std::strerror(errno);
    return false;
  }
  PngErrorSink sink;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, OnPngError, OnPngWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_read_struct(&png, &info, nullptr);
    why = "out of memory";
    return false;
  }
  image.pixels.assign(kPixels, 0);
  image.colours.fill(0);
  std::array<png_bytep, Screen::kHeight> rows{};
  for (int y = 0; y < Screen::kHeight; ++y)
    rows[std::size_t(y)] = image.pixels.data() + std::size_t(y) * Screen::kWidth;
  // Volatile: set after the setjmp below, which may come back by longjmp.
  const char* volatile refusal = nullptr;
  // libpng reports errors by longjmp: nothing with a destructor may be
  // created between here and the end of the protected block.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    why = sink.message.empty() ? "not a readable PNG file" : "not a readable PNG file: " + sink.message;
    return false;
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  png_colorp colours = nullptr;
  int count = 0;
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8) {
    refusal = "not an 8-bit indexed picture";
  } else if (png_get_image_width(png, info) != png_uint_32(Screen::kWidth) ||
             png_get_image_height(png, info) != png_uint_32(Screen::kHeight)) {
    refusal = "not an 800 x 600 picture";
  } else if (png_get_PLTE(png, info, &colours, &count) == 0) {
    refusal = "its palette is missing";
  } else {
    for (int k = 0; k < count && k < 256; ++k) {
      image.colours[std::size_t(3 * k)] = colours[k].red;
      image.colours[std::size_t(3 * k + 1)] = colours[k].green;
      image.colours[std::size_t(3 * k + 2)] = colours[k].blue;
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (refusal != nullptr) {
    why = refusal;
    return false;
  }
  return true;
}

bool ReadScreenPng(const std::filesystem::path& path, Screen& screen, std::string& why) {
  IndexedImage image;
  return ReadIndexedPng(path, image, why) && LoadScreen(image, screen, why);
}

}  // namespace ifs
