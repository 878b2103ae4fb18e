#include "poster/poster_png.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace ifs {
namespace {

constexpr std::uint32_t kBlockRows = 32;
constexpr int kCompressionLevel = 6;  // nearly the size of the default, several times quicker

}  // namespace

bool WritePosterPng(const std::filesystem::path& path, const ToneMap& map, unsigned asked_threads,
                    const PngTexts& texts, std::string& error, const std::atomic<bool>* cancel) {
  const unsigned threads = std::max(1u, asked_threads);
  PngLayout layout;
  layout.width = map.width();
  layout.height = map.height();
  const bool alpha = map.channels() == 4;
  if (map.depth() == 16) {
    layout.kind = alpha ? PngLayout::Kind::kRgba16 : PngLayout::Kind::kRgb16;
  } else {
    layout.kind = alpha ? PngLayout::Kind::kRgba8 : PngLayout::Kind::kRgb8;
  }
  layout.compression_level = kCompressionLevel;
  const std::size_t row_bytes = PngRowBytes(layout);
  std::vector<std::uint8_t> block(row_bytes * kBlockRows);
  std::uint32_t block_first = 0, block_rows = 0;

  auto fill = [&](std::uint32_t y, std::uint8_t* row) {
    if (y >= block_first + block_rows || y < block_first) {
      block_first = y;
      block_rows = std::min(kBlockRows, layout.height - y);
      const unsigned n = std::min<unsigned>(threads, block_rows);
      std::vector<std::thread> pool;
      for (unsigned t = 1; t < n; ++t) {
        pool.emplace_back([&, t] {
          for (std::uint32_t r = t; r < block_rows; r += n) map.FillRow(block_first + r, &block[r * row_bytes]);
        });
      }
      for (std::uint32_t r = 0; r < block_rows; r += n) map.FillRow(block_first + r, &block[r * row_bytes]);
      for (auto& t : pool) t.join();
    }
    std::memcpy(row, &block[(y - block_first) * row_bytes], row_bytes);
  };
  return WritePng(path, layout, texts, fill, error, cancel);
}

}  // namespace ifs
