#pragma once
// A find's thumbnail (for the gallery's grid, thumbs/<code>.png), 200 x 150
// RGB: what its poster shows, drawn by a ThumbnailDrawer (the gallery's:
// poster/poster_thumbnail.h); or, where there is none or it cannot draw
// the find, the 800 x 600 screen brought down, each pixel the average of
// the 4 x 4 pixels it stands for, taken in linear light, so that an orbit
// one pixel thin still shows (a plain average of the stored values would
// darken it to a trace).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "output/atomic_file.h"
#include "output/screen_read.h"
#include "platform/screen.h"

namespace ifs {

constexpr int kThumbScale = 4;
constexpr int kThumbWidth = Screen::kWidth / kThumbScale;    // 200
constexpr int kThumbHeight = Screen::kHeight / kThumbScale;  // 150

// Draws the thumbnail of a find's code into its pixels (rows of red, green,
// blue, top first: 200 x 150 x 3 bytes); false when it cannot.
using ThumbnailDrawer = std::function<bool(std::string_view code, std::vector<std::uint8_t>& pixels)>;

// Rows of red, green, blue, top first: 200 x 150 x 3 bytes.
std::vector<std::uint8_t> MakeThumbnail(const IndexedImage& image);
std::vector<std::uint8_t> MakeThumbnail(const Screen& screen);  // of its colour registers times 4

// The thumbnail as an 8-bit RGB PNG into `file`, opened and not yet
// committed; or written atomically to `path`.
bool EncodeThumbnail(const Screen& screen, AtomicFile& file, std::string& why);
bool WriteThumbnail(const IndexedImage& image, const std::filesystem::path& path, std::string& why);
bool WriteThumbnail(const Screen& screen, const std::filesystem::path& path, std::string& why);
// ... of pixels drawn.
bool EncodeThumbnail(const std::vector<std::uint8_t>& pixels, AtomicFile& file, std::string& why);
bool WriteThumbnail(const std::vector<std::uint8_t>& pixels, const std::filesystem::path& path, std::string& why);

}  // namespace ifs
