#pragma once
// The readings of the look's options that are more than a number: the
// size, the code, the palette (a name, or a number in a palette file), the
// background and the frame.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "poster/picture_look.h"
#include "poster/poster_palette.h"

namespace ifs::app {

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

// --background RRGGBB (hex) or "transparent".
std::optional<Background> ParseBackground(const std::string& text);
// A background colour as --background writes it, RRGGBB.
std::string BackgroundText(const Background& background);

// --frame all or P: the share of the plotted points the frame holds, 1 for
// all of them, P / 100 for a percentage P above 0 and at most 100.
std::optional<double> ParseFrameShare(const std::string& text);
// The same, read and checked; false with the reason.
bool PosterFrameShare(const std::string& text, double& share, std::string& why);
// A share as --frame writes it: "all", or the percentage ("99.5").
std::string FrameShareText(double share);

}  // namespace ifs::app
