#pragma once
// The palettes a poster can be coloured with: the search's own cosine
// palette, a few named gradients, or a palette of a flame palette file
// (the XML file of numbered palettes that flame renderers ship, each
// palette 256 entries written as 8 hex digits 00RRGGBB in a `data`
// attribute), read when the poster is made.
//
// In the run colouring a point's run colour (1..254) picks the entry; in
// the map colouring its colour coordinate c in [0, 1] picks entry
// min(255, floor(256 c)).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "state/palette_entry.h"

namespace ifs {

struct PosterPalette {
  std::string name;
  Palette entries{};
  int full = 255;  // the value of a full intensity: 63 for the search's 6-bit palette, 255 otherwise
};

constexpr const char* kSearchPaletteName = "search";
// A picture's palette by map when none is named (render's and film's
// --palette, a thumbnail's): dusk, from a warm light through rose to
// violet, whose two ends both show on black (the search's cosine palette by
// map is a loud rainbow; ember's and flame palettes' dark ends leave parts
// of a picture near black).
constexpr const char* kDefaultPaletteName = "dusk";

// The palette a picture coloured by map, or by run, has unless given one:
// dusk by map; the search's own by run, whose run colours are its palette's.
inline const char* DefaultPaletteFor(bool map_colouring) {
  return map_colouring ? kDefaultPaletteName : kSearchPaletteName;
}

// The names --palette accepts besides a palette number, the search's first.
std::vector<std::string> PaletteNames();

// The named palette, or nothing for an unknown name. For the run
// colouring, "search" is the search's palette itself (6-bit, black at 0
// and white at 255, as the screen has it); for the map colouring it is the
// same cosine waves spread over all 256 entries (entries 1..254 stretched,
// 8-bit), so that neither end of c is black or white.
std::optional<PosterPalette> NamedPalette(const std::string& name, bool for_map_colouring);

// The largest palette file read: Debian's, of 701 palettes, is 1.5 MB.
constexpr std::uintmax_t kMaxPaletteFileBytes = std::uintmax_t{16} << 20;

// Palette `number` of the palette file `path`, read and parsed in time
// linear in its size. Nothing, with the reason in `error`, when the file
// cannot be read, is not a regular file (a FIFO, a device, a folder: each
// refused before anything is read), is larger than kMaxPaletteFileBytes,
// is not a palette file, or has no palette of that number; or when `stop`
// was set while it was read (error "interrupted").
std::optional<PosterPalette> ReadPaletteFile(const std::filesystem::path& path, long number, std::string& error,
                                             const std::atomic<bool>* stop = nullptr);

}  // namespace ifs
