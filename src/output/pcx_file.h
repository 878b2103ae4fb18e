#pragma once
// The saved image: a version-5 PCX file with one 8-bit plane, each row run-
// length encoded on its own, then the marker 12 and the 256-colour palette
// as read back from the adapter's registers times 4 (6-bit to 8-bit).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace ifs {

constexpr std::size_t kPcxHeaderSize = 128;
constexpr std::uint8_t kPcxPaletteMarker = 12;

// Appends one row of pixels, encoded: runs of equal bytes as long as
// possible but at most 63, each as (192 + n, v) for n >= 2, as v alone for a
// single v below 192, as (193, v) for a single v of 192 or more.
void EncodePcxRow(const std::uint8_t* pixels, std::size_t count, std::vector<std::uint8_t>& out);

// The whole file for the rectangle (x1, y1)..(x2, y2) of the screen. The
// header gives the size (x max = x2 - x1, y max = y2 - y1); rows of odd
// width are padded with one 0 pixel, as the format wants even line lengths.
std::vector<std::uint8_t> EncodePcx(const Screen& screen, int x1, int y1, int x2, int y2);

// 0 <= x1 < x2 <= max x and 0 <= y1 < y2 <= max y of the screen.
bool PcxRectangleFits(const Screen& screen, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);

// Saves the rectangle to `path`: 1 when the file is complete, 0 when it
// could not be written (an older file of that name is left as it was, and
// the reason goes to *why where given), -1 when the rectangle is not 0 <=
// x1 < x2 <= max x and 0 <= y1 < y2 <= max y. It prints nothing: telling
// the user is the caller's, who knows where its lines go (a writer thread
// must not write past the status line).
std::int16_t SavePcx(const Screen& screen, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                     const std::filesystem::path& path, std::string* why = nullptr);

}  // namespace ifs
