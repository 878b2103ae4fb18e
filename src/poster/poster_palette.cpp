#include "poster/poster_palette.h"

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "drawing/palette.h"
#include "platform/visible_text.h"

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
       {{0, 255, 30, 30},
        {51, 255, 220, 30},
        {102, 40, 220, 40},
        {153, 30, 210, 230},
        {204, 50, 60, 255},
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

// What kind of file `mode` is, for a message: "a folder", "a FIFO", ...
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// The whole of a regular file of at most kMaxPaletteFileBytes. Anything
// else is refused before it is read: a FIFO or a device would keep the
// reader waiting or reading for ever. `stop` ends the reading early.
bool ReadWholeFile(const std::filesystem::path& path, std::string& text, std::string& error,
                   const std::atomic<bool>* stop) {
  // Opened without waiting (a FIFO would wait for a writer), then looked at.
  struct Descriptor {
    int fd;
    ~Descriptor() {
      if (fd >= 0) ::close(fd);
    }
  } file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  const int fd = file.fd;
  if (fd < 0) {
    error = "cannot read " + Quoted(path.string()) + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = "cannot read " + Quoted(path.string()) + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = Quoted(path.string()) + " is " + KindOf(st.st_mode) + ", not a palette file";
    return false;
  }
  const auto too_large = [&] {
    error = Quoted(path.string()) + " is larger than any palette file (" + std::to_string(kMaxPaletteFileBytes >> 20) +
            " MiB at most)";
    return false;
  };
  if (std::uintmax_t(st.st_size) > kMaxPaletteFileBytes) return too_large();
  text.clear();
  text.reserve(std::size_t(st.st_size));
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  for (;;) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
      error = "interrupted";
      return false;
    }
    const std::size_t at = text.size();
    text.resize(at + kChunk);
    const ssize_t got = ::read(fd, text.data() + at, kChunk);
    if (got < 0 && errno == EINTR) {
      text.resize(at);
      continue;
    }
    if (got < 0) {
      error = "cannot read " + Quoted(path.string()) + ": " + std::strerror(errno);
      return false;
    }
    text.resize(at + std::size_t(got));
    if (got == 0) return true;
    if (text.size() > kMaxPaletteFileBytes) return too_large();  // it grew while read
  }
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

std::optional<PosterPalette> ReadPaletteFile(const std::filesystem::path& path, long number, std::string& error,
                                             const std::atomic<bool>* stop) {
  std::string text;
  if (!ReadWholeFile(path, text, error, stop)) return std::nullopt;
  const std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                                             &XML_ParserFree);
  if (!parser) throw std::bad_alloc();
  PaletteSearch search;
  search.parser = parser.get();
  search.number = number;
  XML_SetUserData(parser.get(), &search);
  XML_SetStartElementHandler(parser.get(), OnStart);
  // The whole file in one call: given in pieces, the parser scans a token
  // that spans them (a long data attribute) again with every piece, which
  // takes time growing with the square of its length.
  if (XML_Parse(parser.get(), text.data(), int(text.size()), XML_TRUE) == XML_STATUS_ERROR && !search.found) {
    error = Quoted(path.string()) + " is not a palette file: " + XML_ErrorString(XML_GetErrorCode(parser.get())) +
            " at line " + std::to_string(XML_GetCurrentLineNumber(parser.get()));
    return std::nullopt;
  }
  if (!search.found) {
    error = Quoted(path.string()) + " has no palette number " + std::to_string(number);
    return std::nullopt;
  }
  // 256 entries of 8 hex digits, 00RRGGBB, whitespace between them allowed.
  std::vector<int> digits;
  for (char c : search.data) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    const int d = HexDigit(c);
    if (d < 0) {
      error = "palette " + std::to_string(number) + " of " + Quoted(path.string()) + " has a character that is not hex";
      return std::nullopt;
    }
    digits.push_back(d);
    if (digits.size() > 256 * 8) break;  // too many already
  }
  if (digits.size() != 256 * 8) {
    error = "palette " + std::to_string(number) + " of " + Quoted(path.string()) + " has " +
            (digits.size() > 256 * 8 ? "more" : std::to_string(digits.size())) + " hex digits, not 256 entries of 8";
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
