#pragma once
// The screen read back from the images the program wrote of it: the PCX
// file and the indexed PNG copy, both 800 x 600 with the 256 colours of the
// adapter's registers times 4. Anything else (another size, a picture of
// other colours, a cut-off or damaged file) is refused with the reason.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace ifs {

// An 800 x 600 picture of colour indices and its 256 colours.
struct IndexedImage {
  std::vector<std::uint8_t> pixels;         // rows top to bottom
  std::array<std::uint8_t, 768> colours{};  // red, green, blue of 8 bits
};

// Any 8-bit indexed PNG of 800 x 600, whatever its colours.
bool ReadIndexedPng(const std::filesystem::path& path, IndexedImage& image, std::string& why);

// The picture on `screen`, set to the 800 x 600 mode; false when its
// colours are not the adapter's (6 bits a channel, times 4).
bool LoadScreen(const IndexedImage& image, Screen& screen, std::string& why);

// The pixels of a PCX file as EncodePcx writes it (one 8-bit plane, run-
// length encoded rows, the 256-colour palette at the end) into `screen`,
// set to the 800 x 600 mode.
bool DecodeScreenPcx(std::span<const std::uint8_t> bytes, Screen& screen, std::string& why);
bool ReadScreenPcx(const std::filesystem::path& path, Screen& screen, std::string& why);

// The same from an 8-bit indexed PNG (WriteScreenPng's).
bool ReadScreenPng(const std::filesystem::path& path, Screen& screen, std::string& why);

}  // namespace ifs
