#include "poster/poster_palette.h"

#include <expat.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <type_traits>

#include "drawing/palette.h"

namespace ifs {
namespace {

// A gradient through a few stops (entry, red, green, blue), straight lines
// between them in 8-bit values, rounded to nearest.
struct Stop {
  int at;
  int red, green, blue;
};

struct NamedGradient {
  const char* name;
  std::vector<Stop> stops;
};

const std::vector<NamedGradient>& Gradients() {
  static const std::vector<NamedGradient> kGradients = {
      // deep red through orange to a pale yellow
      {"ember", {{0, 48, 0, 8}, {90, 200, 32, 8}, {180, 255, 150, 20}, {255, 255, 240, 170}}},
      // night blue through teal to foam
      {"ocean", {{0, 4, 20, 70}, {100, 0, 110, 170}, {190, 60, 205, 195}, {255, 225, 250, 240}}},
      // violet through rose to gold
      {"dusk", {{0, 60, 10, 110}, {110, 205, 50, 120}, {200, 255, 150, 60}, {255, 255, 225, 140}}},
      // pine through moss to straw
      {"forest", {{0, 10, 50, 25}, {100, 40, 130, 45}, {190, 185, 200, 60}, {255, 245, 240, 185}}},
      // the hues in turn, red to magenta
      {"spectrum",
       {{0, 255, 30, 30}, {51, 255, 220, 30}, {102, 40, 220, 40}, {153, 30, 210, 230}, {204, 50, 60, 255},
        {255, 230, 40, 230}}},
  };
  return kGradients;
}

std::uint8_t Between(int from, int to, int step, int steps) {
  const long double v = from + static_cast<long double>(to - from) * step / steps;
  return static_cast<std::uint8_t>(std::nearbyint(v));
}

Palette GradientEntries(const std::vector<Stop>& stops) {
  Palette p{};
  for (std::size_t s = 0; s + 1 < stops.size(); ++s) {
    const Stop& a = stops[s];
    const Stop& b = stops[s + 1];
    for (int k = a.at; k <= b.at; ++k) {
      const int step = k - a.at, steps = b.at - a.at;
      p[std::size_t(k)] = {Between(a.red, b.red, step, steps), Between(a.green, b.green, step, steps),
                           Between(a.blue, b.blue, step, steps)};
    }
  }
  return p;
}

// The search's cosine waves over all 256 entries, at 8 bits: entry k takes
// the search's entry 1 + round(253 k / 255) at full scale.
Palette StretchedSearchPalette() {
  const Palette search = BuildPalette();
  Palette p{};
  for (int k = 0; k < 256; ++k) {
    const PaletteEntry& e = search[std::size_t(1 + (253 * k + 127) / 255)];
    auto eight = [](std::uint8_t six) { return static_cast<std::uint8_t>((six * 255 + 31) / 63); };
    p[std::size_t(k)] = {eight(e.red), eight(e.green), eight(e.blue)};
  }
  return p;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The palette file's <palette number=... name=... data=...> elements, until
// the wanted one.
struct PaletteSearch {
  XML_Parser parser = nullptr;
  long number = 0;
  bool found = false;
  std::string name;
  std::string data;
};

void OnStart(void* user, const XML_Char* element, const XML_Char** attributes) {
  auto* search = static_cast<PaletteSearch*>(user);
  if (std::strcmp(element, "palette") != 0) return;
  const char* number = nullptr;
  const char* name = nullptr;
  const char* data = nullptr;
  for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
    if (std::strcmp(a[0], "number") == 0) number = a[1];
    if (std::strcmp(a[0], "name") == 0) name = a[1];
    if (std::strcmp(a[0], "data") == 0) data = a[1];
  }
  if (number == nullptr || data == nullptr) return;
  char* end = nullptr;
  const long n = std::strtol(number, &end, 10);
  if (end == number || *end != '\0' || n != search->number) return;
  search->found = true;
  search->name = name != nullptr ? name : "";
  search->data = data;
  XML_StopParser(search->parser, XML_FALSE);
}

}  // namespace

std::vector<std::string> PaletteNames() {
  std::vector<std::string> names = {kSearchPaletteName};
  for (const NamedGradient& g : Gradients()) names.emplace_back(g.name);
  return names;
}

std::optional<PosterPalette> NamedPalette(const std::string& name, bool for_map_colouring) {
  if (name == kSearchPaletteName) {
    if (for_map_colouring) return PosterPalette{name, StretchedSearchPalette(), 255};
    return PosterPalette{name, BuildPalette(), 63};
  }
  for (const NamedGradient& g : Gradients()) {
    if (name == g.name) return PosterPalette{name, GradientEntries(g.stops), 255};
  }
  return std::nullopt;
}

std::optional<PosterPalette> ReadPaletteFile(const std::filesystem::path& path, long number, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path.string();
    return std::nullopt;
  }
  const std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
      XML_ParserCreate(nullptr), &XML_ParserFree);
  if (!parser) throw std::bad_alloc();
  PaletteSearch search;
  search.parser = parser.get();
  search.number = number;
  XML_SetUserData(parser.get(), &search);
  XML_SetStartElementHandler(parser.get(), OnStart);
  char chunk[1 << 16];
  for (;;) {
    in.read(chunk, sizeof chunk);
    const std::streamsize got = in.gcount();
    const bool last = got < std::streamsize(sizeof chunk);
    if (XML_Parse(parser.get(), chunk, int(got), last ? XML_TRUE : XML_FALSE) == XML_STATUS_ERROR) {
      if (search.found) break;  // stopped on purpose
      error = path.string() + " is not a palette file: " + XML_ErrorString(XML_GetErrorCode(parser.get())) +
              " at line " + std::to_string(XML_GetCurrentLineNumber(parser.get()));
      return std::nullopt;
    }
    if (search.found || last) break;
  }
  if (!search.found) {
    error = path.string() + " has no palette number " + std::to_string(number);
    return std::nullopt;
  }
  // 256 entries of 8 hex digits, 00RRGGBB, whitespace between them allowed.
  std::vector<int> digits;
  for (char c : search.data) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    const int d = HexDigit(c);
    if (d < 0) {
      error = "palette " + std::to_string(number) + " of " + path.string() + " has a character that is not hex";
      return std::nullopt;
    }
    digits.push_back(d);
  }
  if (digits.size() != 256 * 8) {
    error = "palette " + std::to_string(number) + " of " + path.string() + " has " +
            std::to_string(digits.size()) + " hex digits, not 256 entries of 8";
    return std::nullopt;
  }
  PosterPalette p;
  p.name = search.name.empty() ? "palette " + std::to_string(number) : search.name;
  p.full = 255;
  for (std::size_t k = 0; k < 256; ++k) {
    const int* e = &digits[8 * k];
    p.entries[k] = {std::uint8_t(e[2] * 16 + e[3]), std::uint8_t(e[4] * 16 + e[5]), std::uint8_t(e[6] * 16 + e[7])};
  }
  return p;
}

}  // namespace ifs
