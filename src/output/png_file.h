#pragma once
// PNG files through libpng: an indexed copy of the screen, or RGB and RGBA
// (straight alpha) images of 8 or 16 bits per channel, each with text chunks. Rows are asked for one by
// one, so a large image never has to be held twice. Written atomically.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "output/atomic_file.h"
#include "output/png_keys.h"
#include "platform/screen.h"

namespace ifs {

using PngTexts = std::vector<std::pair<std::string, std::string>>;

struct PngLayout {
  enum class Kind { kIndexed8, kRgb8, kRgb16, kRgba8, kRgba16 };
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Kind kind = Kind::kRgb8;
  // kIndexed8 only: 256 entries of 8-bit red, green, blue.
  std::vector<std::uint8_t> palette;
  // zlib level 0..9, or -1 for libpng's default; large images are much
  // quicker to write at a low level.
  int compression_level = -1;
  // zlib's strategy (Z_RLE, say), or -1 for libpng's default.
  int compression_strategy = -1;
  // The row filters libpng may choose from (PNG_FILTER_NONE, ...), or -1
  // for its default (none for indexed images, all for the others).
  int filters = -1;
};

// Bytes in one row of `layout`: width, or 3, 6, 4 or 8 x width (16-bit
// samples most significant byte first).
std::size_t PngRowBytes(const PngLayout& layout);

// The PNG into `file`, opened and not yet committed (the caller commits
// it, alone or with others); false with the reason, as WritePng.
bool EncodePng(AtomicFile& file, const PngLayout& layout, const PngTexts& texts,
               const std::function<void(std::uint32_t, std::uint8_t*)>& fill_row, std::string& error,
               const std::atomic<bool>* cancel = nullptr);

// Writes `path`; fill_row(y, row) fills each row, top to bottom. False with
// the reason in `error` when the file could not be written completely, or
// when `cancel` was set before the last row ("interrupted"): then no file
// is left behind, not even a part of one.
bool WritePng(const std::filesystem::path& path, const PngLayout& layout, const PngTexts& texts,
              const std::function<void(std::uint32_t, std::uint8_t*)>& fill_row, std::string& error,
              const std::atomic<bool>* cancel = nullptr);

// The screen as an 8-bit indexed PNG whose palette is the adapter's
// registers times 4, as in the PCX file. Its rows go through zlib's
// run-length strategy: on the search's screens (a dark ground, long runs
// of a colour) it is both the smallest and the quickest of zlib's ways
// (bench/png_settings_bench.cpp).
bool EncodeScreenPng(const Screen& screen, AtomicFile& file, const PngTexts& texts, std::string& error);
bool WriteScreenPng(const Screen& screen, const std::filesystem::path& path, const PngTexts& texts, std::string& error);

}  // namespace ifs
