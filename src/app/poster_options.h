#pragma once
// What render and export share on the command line: the palette (a name,
// or a number in a palette file), the background, the file name's type.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "poster/poster_palette.h"

namespace ifs::app {

constexpr std::uint32_t kMaxSide = 16384;  // pixels
constexpr std::uint64_t kMaxCells = std::uint64_t{1} << 28;  // a picture's cells: 4 GiB of them
constexpr std::uint64_t kMaxPoints = 1'000'000'000'000;    // a picture's points

// --size WIDTHxHEIGHT (digits only); false when it is not of that form.
bool ParseSize(const std::string& text, std::uint32_t& width, std::uint32_t& height);

// --size read and checked (each side 1 to kMaxSide); false with the reason.
bool PosterSize(const std::string& text, std::uint32_t& width, std::uint32_t& height, std::string& why);

// CODE checked; false with the reason.
bool PosterCode(const std::string& code, std::string& why);

// Where Debian's flame palette file lives (the flam3-palette package).
constexpr const char* kDefaultPaletteFile = "/usr/share/flam3/flam3-palettes.xml";

// --palette NAME or NUMBER: a named palette, or palette NUMBER of `file`.
// Nothing, with a message for the user in `error`, when there is none, or
// when `stop` was set while the file was read.
std::optional<PosterPalette> ChoosePalette(const std::string& palette, const std::string& file, bool for_map_colouring,
                                           std::string& error, const std::atomic<bool>* stop = nullptr);

// The palette names, "search, ember, ... or spectrum"; --palette's help.
std::string PaletteNameList();
std::string PalettePhrase();

struct Background {
  std::array<double, 3> colour{0, 0, 0};  // each channel in [0, 1]
  bool transparent = false;
};

// --background RRGGBB (hex) or "transparent".
std::optional<Background> ParseBackground(const std::string& text);

// --frame all or P: the share of the plotted points the frame holds, 1 for
// all of them, P / 100 for a percentage P above 0 and at most 100.
std::optional<double> ParseFrameShare(const std::string& text);
// The same, read and checked; false with the reason.
bool PosterFrameShare(const std::string& text, double& share, std::string& why);

}  // namespace ifs::app
