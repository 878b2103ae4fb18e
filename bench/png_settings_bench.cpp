// What a find's files cost to make, and how the PNG settings compare: the
// screens of real finds (the PCX files of a folder) encoded as the search
// encodes them, and as indexed PNGs and RGB thumbnails under each zlib
// level and strategy (and, for the thumbnails, each row filter), into
// memory. Prints the mean time and size of each; the program's choices are
// marked. Run it on one core of a quiet machine (taskset -c N).
//
//   png_settings_bench FOLDER   (`cmake --build BUILD --target png_bench` makes the finds first)

#include <png.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "output/pcx_file.h"
#include "output/screen_read.h"
#include "output/thumbnail.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Sink {
  std::vector<unsigned char> bytes;
};

void Put(png_structp png, png_bytep data, png_size_t n) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  sink->bytes.insert(sink->bytes.end(), data, data + n);
}

void Flush(png_structp) {}

struct Settings {
  int level;
  int strategy;
  int filters;  // -1: libpng's default
};

// One image into memory: its size in bytes.
std::size_t Encode(const Settings& s, int width, int height, bool rgb, const unsigned char* palette,
                   const std::function<const unsigned char*(int)>& row) {
  Sink sink;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, &sink, Put, Flush);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, s.level);
  png_set_compression_strategy(png, s.strategy);
  if (s.filters >= 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, s.filters);
  png_color colours[256];
  if (!rgb) {
    for (int k = 0; k < 256; ++k) colours[k] = {palette[3 * k], palette[3 * k + 1], palette[3 * k + 2]};
    png_set_PLTE(png, info, colours, 256);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(row(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return sink.bytes.size();
}

template <typename Each>
void Report(const char* name, std::size_t count, Each each, bool chosen = false) {
  const auto start = Clock::now();
  std::size_t bytes = 0;
  for (std::size_t k = 0; k < count; ++k) bytes += each(k);
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / double(count);
  std::printf("%-40s %8.0f us %8zu bytes%s\n", name, us, bytes / count, chosen ? "   <- the program's" : "");
}

const char* StrategyName(int strategy) {
  switch (strategy) {
    case Z_DEFAULT_STRATEGY:
      return "default";
    case Z_FILTERED:
      return "filtered";
    case Z_RLE:
      return "rle";
    case Z_HUFFMAN_ONLY:
      return "huffman";
    default:
      return "?";
  }
}

const char* FilterName(int filters) {
  switch (filters) {
    case -1:
      return "libpng's";
    case PNG_FILTER_NONE:
      return "none";
    case PNG_FILTER_SUB:
      return "sub";
    case PNG_FILTER_UP:
      return "up";
    case PNG_FILTER_PAETH:
      return "paeth";
    case PNG_ALL_FILTERS:
      return "all";
    default:
      return "?";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: png_settings_bench FOLDER (of a search's PCX files)\n");
    return 2;
  }
  std::vector<ifs::Screen> screens;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1], ec)) {
    if (entry.path().extension() != ".PCX") continue;
    ifs::Screen screen;
    std::string why;
    if (ifs::ReadScreenPcx(entry.path(), screen, why)) screens.push_back(screen);
  }
  if (screens.empty()) {
    std::fprintf(stderr, "png_settings_bench: no PCX files of finds in %s\n", argv[1]);
    return 2;
  }
  const std::size_t n = screens.size();
  std::printf("%zu finds of %s\n\n", n, argv[1]);
  std::vector<std::array<unsigned char, 768>> palettes(n);
  for (std::size_t k = 0; k < n; ++k) {
    const ifs::Palette& registers = screens[k].Registers();
    for (std::size_t c = 0; c < registers.size(); ++c) {
      palettes[k][3 * c] = ifs::EightBit(registers[c].red);
      palettes[k][3 * c + 1] = ifs::EightBit(registers[c].green);
      palettes[k][3 * c + 2] = ifs::EightBit(registers[c].blue);
    }
  }

  Report(
      "PCX file", n, [&](std::size_t k) { return ifs::EncodePcx(screens[k], 0, 0, 799, 599).size(); }, true);
  Report(
      "thumbnail's pixels", n, [&](std::size_t k) { return ifs::MakeThumbnail(screens[k]).size(); }, true);

  std::printf("\nthe screen as an indexed PNG, 800 x 600\n");
  for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE, Z_HUFFMAN_ONLY}) {
    for (const int level : {1, 3, 6, 9}) {
      if ((strategy == Z_RLE || strategy == Z_HUFFMAN_ONLY) && level != 1)
        continue;  // the level does not matter to them
      const std::string name = std::string("  level ") + std::to_string(level) + ", " + StrategyName(strategy);
      Report(
          name.c_str(), n,
          [&](std::size_t k) {
            return Encode({level, strategy, -1}, 800, 600, false, palettes[k].data(),
                          [&](int y) { return screens[k].Row(y); });
          },
          strategy == Z_RLE);
    }
  }

  std::printf("\nthe thumbnail as an RGB PNG, 200 x 150\n");
  std::vector<std::vector<std::uint8_t>> thumbs;
  for (const ifs::Screen& screen : screens) thumbs.push_back(ifs::MakeThumbnail(screen));
  for (const int filters : {-1, PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_PAETH}) {
    for (const int strategy : {Z_DEFAULT_STRATEGY, Z_RLE}) {
      for (const int level : {1, 6}) {
        if (strategy == Z_RLE && level != 1) continue;
        const std::string name = std::string("  filters ") + FilterName(filters) + ", level " + std::to_string(level) +
                                 ", " + StrategyName(strategy);
        Report(
            name.c_str(), n,
            [&](std::size_t k) {
              return Encode({level, strategy, filters}, 200, 150, true, nullptr,
                            [&](int y) { return thumbs[k].data() + std::size_t(y) * 600; });
            },
            filters == PNG_FILTER_NONE && strategy == Z_DEFAULT_STRATEGY && level == 1);
      }
    }
  }
  return 0;
}
