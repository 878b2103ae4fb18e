#include "poster/tone_map.h"

#include <algorithm>
#include <cmath>

namespace ifs {
namespace {

constexpr std::uint64_t kTableSize = 1 << 16;

}  // namespace

ToneMap::ToneMap(const RenderAccumulator& cells, const ToneOptions& options, std::uint64_t max_count)
    : cells_(cells),
      options_(options),
      width_(cells.width() / std::uint32_t(options.supersample)),
      height_(cells.height() / std::uint32_t(options.supersample)),
      log_max_(std::log1p(static_cast<long double>(max_count))) {
  // The small counts, which are nearly all cells, come from a table made
  // by the same formula.
  table_.resize(std::min(kTableSize, max_count + 1));
  for (std::uint64_t k = 0; k < table_.size(); ++k) table_[k] = Compute(k);
}

double ToneMap::Compute(std::uint64_t count) const {
  if (count == 0 || log_max_ <= 0) return 0;
  return double(std::pow(std::log1p(static_cast<long double>(count)) / log_max_,
                         1.0L / static_cast<long double>(options_.gamma)));
}

double ToneMap::Brightness(std::uint64_t count) const {
  return count < table_.size() ? table_[count] : Compute(count);
}

std::array<double, 3> ToneMap::Pixel(std::uint32_t x, std::uint32_t y) const {
  const std::uint32_t k = std::uint32_t(options_.supersample);
  long double r = 0, g = 0, b = 0;
  for (std::uint32_t j = 0; j < k; ++j) {
    for (std::uint32_t i = 0; i < k; ++i) {
      const CellTotals t = cells_.Totals(x * k + i, y * k + j);
      if (t.count == 0) continue;
      const std::uint64_t top = std::max({t.red, t.green, t.blue});
      if (top == 0) continue;
      const long double scale = static_cast<long double>(Brightness(t.count)) / top;
      r += t.red * scale;
      g += t.green * scale;
      b += t.blue * scale;
    }
  }
  const long double cells = static_cast<long double>(k) * k;
  return {double(r / cells), double(g / cells), double(b / cells)};
}

void ToneMap::FillRow(std::uint32_t y, std::uint8_t* row) const {
  const long double full = options_.depth == 16 ? 65535 : 255;
  for (std::uint32_t x = 0; x < width_; ++x) {
    const std::array<double, 3> c = Pixel(x, y);
    for (int ch = 0; ch < 3; ++ch) {
      const double scaled = double(std::clamp<long double>(c[std::size_t(ch)], 0, 1) * full);
      const auto v = static_cast<std::uint32_t>(std::nearbyint(scaled));
      if (options_.depth == 16) {
        row[0] = std::uint8_t(v >> 8);
        row[1] = std::uint8_t(v & 0xff);
        row += 2;
      } else {
        *row++ = std::uint8_t(v);
      }
    }
  }
}

}  // namespace ifs
