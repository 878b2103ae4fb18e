#pragma once
// Whether a PNG file the program keeps is still a picture: a zero-byte
// file, another file's bytes or one cut off are told from a whole one,
// cheaply (the start and the end of the file), or by decoding it all
// (for a small one).

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace ifs {

// The PNG signature, an IHDR chunk (its CRC checked) of `width` x `height`
// and an IEND chunk ending the file: false with the reason when not.
bool PngLooksWhole(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, std::string& why);

// Every row of the file decoded by libpng, every chunk's CRC checked, and
// the picture `width` x `height`: false with the reason when not.
bool PngDecodes(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, std::string& why);

// The text chunks (tEXt) before the image's data, in their order: false
// with the reason when the file is not a PNG or is cut off before them.
bool ReadPngTexts(const std::filesystem::path& path, std::vector<std::pair<std::string, std::string>>& texts,
                  std::string& why);

}  // namespace ifs
