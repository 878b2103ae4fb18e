#include "output/pcx_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "output/atomic_file.h"

namespace ifs {
namespace {

void Put16(std::vector<std::uint8_t>& out, std::size_t at, unsigned value) {
  out[at] = static_cast<std::uint8_t>(value & 0xff);
  out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xff);
}

constexpr std::size_t kMaxRun = 63;

}  // namespace

void EncodePcxRow(const std::uint8_t* pixels, std::size_t count, std::vector<std::uint8_t>& out) {
  // Room for the worst case (two bytes a pixel), written through a pointer
  // and cut back to what was used.
  const std::size_t start = out.size();
  out.resize(start + 2 * count);
  std::uint8_t* at = out.data() + start;
  std::size_t k = 0;
  while (k < count) {
    const std::uint8_t v = pixels[k];
    const std::size_t most = std::min(kMaxRun, count - k);
    std::size_t run = 1;
    // Eight bytes at a time through the long runs of the dark ground.
    const std::uint64_t eight = 0x0101010101010101ull * v;
    while (run + 8 <= most) {
      std::uint64_t next;
      std::memcpy(&next, pixels + k + run, sizeof next);
      if (next != eight) break;
      run += 8;
    }
    while (run < most && pixels[k + run] == v) ++run;
    if (run >= 2) {
      *at++ = static_cast<std::uint8_t>(192 + run);
      *at++ = v;
    } else if (v < 192) {
      *at++ = v;
    } else {
      *at++ = 193;
      *at++ = v;
    }
    k += run;
  }
  out.resize(std::size_t(at - out.data()));
}

std::vector<std::uint8_t> EncodePcx(const Screen& screen, int x1, int y1, int x2, int y2) {
  const std::size_t width = std::size_t(x2 - x1 + 1);
  const std::size_t line = width + (width & 1);
  std::vector<std::uint8_t> out(kPcxHeaderSize, 0);
  out.reserve(kPcxHeaderSize + 64 * 1024);
  out[0] = 10;  // manufacturer
  out[1] = 5;   // version
  out[2] = 1;   // run-length encoding
  out[3] = 8;   // bits per pixel
  Put16(out, 4, 0);
  Put16(out, 6, 0);
  Put16(out, 8, unsigned(x2 - x1));
  Put16(out, 10, unsigned(y2 - y1));
  Put16(out, 12, 4);  // resolution fields: the screen's 4:3 shape
  Put16(out, 14, 3);
  out[65] = 1;  // planes
  Put16(out, 66, unsigned(line));
  Put16(out, 68, 1);  // palette type

  std::vector<std::uint8_t> row(line, 0);
  for (int y = y1; y <= y2; ++y) {
    const std::uint8_t* src = screen.Row(y) + x1;
    std::copy(src, src + width, row.begin());
    EncodePcxRow(row.data(), row.size(), out);
  }
  out.push_back(kPcxPaletteMarker);
  for (const PaletteEntry& entry : screen.Registers()) {
    out.push_back(EightBit(entry.red));
    out.push_back(EightBit(entry.green));
    out.push_back(EightBit(entry.blue));
  }
  return out;
}

bool PcxRectangleFits(const Screen& screen, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  return 0 <= x1 && x1 < x2 && x2 <= screen.GetMaxX() && 0 <= y1 && y1 < y2 && y2 <= screen.GetMaxY();
}

std::int16_t SavePcx(const Screen& screen, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                     const std::filesystem::path& path, std::string* why) {
  if (!PcxRectangleFits(screen, x1, y1, x2, y2)) return -1;
  const std::vector<std::uint8_t> bytes = EncodePcx(screen, x1, y1, x2, y2);
  std::string error;
  if (!WriteFileAtomically(path, bytes, error)) {
    if (why != nullptr) *why = std::move(error);
    return 0;
  }
  return 1;
}

}  // namespace ifs
