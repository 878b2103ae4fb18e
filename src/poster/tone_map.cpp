#include "poster/tone_map.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace ifs {
namespace {

constexpr std::uint64_t kTableSize = 1 << 16;
constexpr std::uint64_t kCellsPerCount = 32;
constexpr long double kBrightnessUnit = 268.0L / 256.0L;
constexpr std::uint32_t kSmoothShift = 13;
constexpr std::uint32_t kSmoothFirst = std::bit_cast<std::uint32_t>(0x1p-32f) >> kSmoothShift;

}  // namespace

ToneMap::ToneMap(const RenderAccumulator& cells, const PictureLook& look, std::uint64_t max_count,
                 const ToneScale& scale)
    : exact_(&cells),
      look_(look),
      scale_(scale),
      width_(cells.width() / std::uint32_t(look.supersample)),
      height_(cells.height() / std::uint32_t(look.supersample)) {
  Init(scale.full_count > 0 ? scale.full_count : static_cast<long double>(max_count));
  // The small counts, which are nearly all cells, come from a table made
  // by the same formula.
  const std::uint64_t size = std::min(kTableSize, max_count + 1);
  // A cell is looked at in far less time than a count is worked out (a
  // power and a logarithm): with fewer than kCellsPerCount cells for each
  // count of the table (a small picture), only the counts some cell holds
  // are worked out.
  if (std::uint64_t(cells.width()) * cells.height() >= kCellsPerCount * size) {
    table_.resize(size);
    for (std::uint64_t k = 0; k < size; ++k) table_[k] = Compute(k);
    return;
  }
  // The others stay unknown (NaN), and Brightness works such a count out
  // itself, as it does one past the table.
  table_.assign(size, std::numeric_limits<double>::quiet_NaN());
  for (std::uint32_t y = 0; y < cells.height(); ++y) {
    for (std::uint32_t x = 0; x < cells.width(); ++x) {
      const std::uint64_t count = cells.Totals(x, y).count;
      if (count < size && std::isnan(table_[count])) table_[count] = Compute(count);
    }
  }
}

ToneMap::ToneMap(const DensityEstimate& cells, const PictureLook& look, const ToneScale& scale)
    : estimate_(&cells),
      look_(look),
      scale_(scale),
      width_(cells.width() / std::uint32_t(look.supersample)),
      height_(cells.height() / std::uint32_t(look.supersample)) {
  Init(scale.full_count > 0 ? scale.full_count : cells.MaxCount());
  // Up to twice the largest count, the only range an estimate reaches.
  // And from the least count above zero: no cell has less.
  const float top = std::max(2.0f, 2 * float(cells.MaxCount()));
  const std::uint32_t last = (std::bit_cast<std::uint32_t>(top) >> kSmoothShift) + 1;
  smooth_first_ =
      std::clamp(std::bit_cast<std::uint32_t>(float(cells.LeastCount())) >> kSmoothShift, kSmoothFirst, last);
  smooth_.resize(last - smooth_first_ + 1);
  for (std::uint32_t k = smooth_first_; k <= last; ++k) {
    smooth_[k - smooth_first_] = double(Alpha(Level(std::bit_cast<float>(k << kSmoothShift))));
  }
}

long double ToneMap::SmoothAlpha(float count) const {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(count);
  const std::uint32_t step = bits >> kSmoothShift;
  if (step < smooth_first_ || step + 1 >= smooth_first_ + smooth_.size()) return Alpha(Level(count));
  const double* t = &smooth_[step - smooth_first_];
  const long double part = static_cast<long double>(bits & ((1u << kSmoothShift) - 1)) / (1u << kSmoothShift);
  return t[0] + (static_cast<long double>(t[1]) - t[0]) * part;
}

void ToneMap::Init(long double max_count) {
  log_max_ = std::log1p(max_count);
  Samples(Sum{}, empty_.data());
}

long double ToneMap::Level(long double count) const {
  if (look_.brightness > 0) {
    return look_.brightness * kBrightnessUnit * std::log1p(count * scale_.cells_per_point);
  }
  return log_max_ > 0 ? std::log1p(count) / log_max_ : 0;
}

long double ToneMap::Alpha(long double level) const {
  if (!(level > 0)) return 0;
  const long double alpha = std::pow(level, 1.0L / static_cast<long double>(look_.gamma));
  // Relative to the densest cell no count goes past 1; the absolute scale
  // and a given full count saturate there.
  return look_.brightness > 0 || scale_.full_count > 0 ? std::min(1.0L, alpha) : alpha;
}

double ToneMap::Compute(std::uint64_t count) const {
  if (count == 0) return 0;
  return double(Alpha(Level(static_cast<long double>(count))));
}

double ToneMap::Brightness(std::uint64_t count) const {
  if (count < table_.size() && !std::isnan(table_[count])) return table_[count];
  return Compute(count);
}

// One cell's colour and alpha into the pixel's sums.
void ToneMap::AddCell(long double count, long double red, long double green, long double blue, long double alpha,
                      Sum& sum) const {
  // The hue's divisor: the brightest channel, or the count at full
  // intensity (less for a dark hue, lifted to kLeastHue).
  const long double brightest = std::max({red, green, blue});
  const long double top = look_.map_colouring
                              ? std::min(count * look_.palette.full, brightest / static_cast<long double>(kLeastHue))
                              : brightest;
  if (!(top > 0)) return;
  const long double v = look_.vibrancy;
  const long double scale = v * alpha / top;
  sum.red += red * scale;
  sum.green += green * scale;
  sum.blue += blue * scale;
  sum.alpha += alpha;
  if (v < 1) {
    // Each channel gamma-corrected alone.
    const long double level = Level(count) / top;
    const long double inverse = 1.0L / static_cast<long double>(look_.gamma);
    const long double rest = 1 - v;
    sum.red += rest * std::pow(level * red, inverse);
    sum.green += rest * std::pow(level * green, inverse);
    sum.blue += rest * std::pow(level * blue, inverse);
  }
}

ToneMap::Sum ToneMap::Cells(std::uint32_t x, std::uint32_t y) const {
  const std::uint32_t k = std::uint32_t(look_.supersample);
  Sum sum;
  for (std::uint32_t j = 0; j < k; ++j) {
    for (std::uint32_t i = 0; i < k; ++i) {
      if (exact_ != nullptr) {
        const CellTotals t = exact_->Totals(x * k + i, y * k + j);
        if (t.count == 0) continue;
        AddCell(static_cast<long double>(t.count), static_cast<long double>(t.red), static_cast<long double>(t.green),
                static_cast<long double>(t.blue), Brightness(t.count), sum);
      } else {
        const DensityEstimate::Cell& c = estimate_->At(x * k + i, y * k + j);
        if (!(c.count > 0)) continue;
        AddCell(c.count, c.red, c.green, c.blue, SmoothAlpha(c.count), sum);
      }
    }
  }
  if (k > 1) {  // one cell a pixel (a thumbnail's) is its own mean
    const long double cells = static_cast<long double>(k) * k;
    sum.red /= cells;
    sum.green /= cells;
    sum.blue /= cells;
    sum.alpha /= cells;
  }
  return sum;
}

ToneMap::Sum ToneMap::CellOf(const CellTotals& t) const {
  Sum sum;
  AddCell(static_cast<long double>(t.count), static_cast<long double>(t.red), static_cast<long double>(t.green),
          static_cast<long double>(t.blue), Brightness(t.count), sum);
  return sum;
}

bool ToneMap::Empty(std::uint32_t x, std::uint32_t y) const {
  const std::uint32_t k = std::uint32_t(look_.supersample);
  for (std::uint32_t j = 0; j < k; ++j) {
    for (std::uint32_t i = 0; i < k; ++i) {
      if (exact_ != nullptr ? exact_->Totals(x * k + i, y * k + j).count != 0
                            : estimate_->At(x * k + i, y * k + j).count > 0) {
        return false;
      }
    }
  }
  return true;
}

std::array<double, 3> ToneMap::PixelOf(Sum s) const {
  const std::array<double, 3>& bg = look_.background.colour;
  if (!look_.background.transparent && (bg[0] != 0 || bg[1] != 0 || bg[2] != 0)) {
    const long double uncovered = 1 - std::min(1.0L, s.alpha);
    s.red += uncovered * bg[0];
    s.green += uncovered * bg[1];
    s.blue += uncovered * bg[2];
  }
  return {double(s.red), double(s.green), double(s.blue)};
}

std::array<double, 4> ToneMap::PixelWithAlphaOf(const Sum& s) const {
  if (!look_.background.transparent) {
    const std::array<double, 3> c = PixelOf(s);
    return {c[0], c[1], c[2], 1.0};
  }
  if (!(s.alpha > 0)) return {0, 0, 0, 0};
  const long double alpha = std::min(1.0L, s.alpha);
  return {double(s.red / alpha), double(s.green / alpha), double(s.blue / alpha), double(alpha)};
}

std::array<double, 3> ToneMap::Pixel(std::uint32_t x, std::uint32_t y) const { return PixelOf(Cells(x, y)); }

std::array<double, 4> ToneMap::PixelWithAlpha(std::uint32_t x, std::uint32_t y) const {
  return PixelWithAlphaOf(Cells(x, y));
}

std::uint8_t* ToneMap::Samples(const Sum& s, std::uint8_t* row) const {
  const long double full = look_.depth == 16 ? 65535 : 255;
  const int channels = this->channels();
  std::array<double, 4> c;
  if (channels == 3) {
    const std::array<double, 3> rgb = PixelOf(s);
    c = {rgb[0], rgb[1], rgb[2], 1};
  } else {
    c = PixelWithAlphaOf(s);
  }
  for (int ch = 0; ch < channels; ++ch) {
    const double scaled = double(std::clamp<long double>(c[std::size_t(ch)], 0, 1) * full);
    const auto v = static_cast<std::uint32_t>(std::nearbyint(scaled));
    if (look_.depth == 16) {
      row[0] = std::uint8_t(v >> 8);
      row[1] = std::uint8_t(v & 0xff);
      row += 2;
    } else {
      *row++ = std::uint8_t(v);
    }
  }
  return row;
}

// The empty pixels, most of a picture, are copied; the others worked out.
void ToneMap::FillRow(std::uint32_t y, std::uint8_t* row) const {
  const std::size_t bytes = std::size_t(channels()) * (look_.depth == 16 ? 2 : 1);
  for (std::uint32_t x = 0; x < width_; ++x) {
    if (Empty(x, y)) {
      std::memcpy(row, empty_.data(), bytes);
      row += bytes;
    } else {
      row = Samples(Cells(x, y), row);
    }
  }
}

void ToneMap::FillRows(std::uint32_t first, std::uint32_t count, std::uint8_t* rows) const {
  const std::size_t bytes = std::size_t(channels()) * (look_.depth == 16 ? 2 : 1);
  if (exact_ == nullptr || look_.supersample != 1) {
    for (std::uint32_t y = first; y < first + count; ++y, rows += bytes * width_) FillRow(y, rows);
    return;
  }
  // The samples of the totals last seen at each slot (a count of 0: none).
  struct Seen {
    CellTotals totals;
    std::array<std::uint8_t, 8> samples;
  };
  constexpr int kSlotBits = 12;
  std::vector<Seen> seen(std::size_t(1) << kSlotBits);
  for (std::uint32_t y = first; y < first + count; ++y) {
    for (std::uint32_t x = 0; x < width_; ++x, rows += bytes) {
      const CellTotals t = exact_->Totals(x, y);
      if (t.count == 0) {
        std::memcpy(rows, empty_.data(), bytes);
        continue;
      }
      const std::uint64_t mixed = (t.count * 0x9e3779b97f4a7c15ull) ^ (t.red * 0xc2b2ae3d27d4eb4full) ^
                                  (t.green * 0x165667b19e3779f9ull) ^ (t.blue * 0x27d4eb2f165667c5ull);
      Seen& slot = seen[std::size_t(mixed >> (64 - kSlotBits))];
      if (!(slot.totals == t)) {
        slot.totals = t;
        Samples(CellOf(t), slot.samples.data());
      }
      std::memcpy(rows, slot.samples.data(), bytes);
    }
  }
}

}  // namespace ifs
