#include "app/poster_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <regex>

#include "platform/visible_text.h"
#include "state/code.h"

namespace ifs::app {

bool ParseSize(const std::string& text, std::uint32_t& width, std::uint32_t& height) {
  static const std::regex kPattern("([0-9]{1,6})[xX]([0-9]{1,6})");
  std::smatch m;
  if (!std::regex_match(text, m, kPattern)) return false;
  width = std::uint32_t(std::stoul(m[1]));
  height = std::uint32_t(std::stoul(m[2]));
  return true;
}

bool PosterSize(const std::string& text, std::uint32_t& width, std::uint32_t& height, std::string& why) {
  if (!ParseSize(text, width, height)) {
    why = "--size: " + Quoted(text) + " is not WIDTHxHEIGHT in pixels, such as 2400x1800";
    return false;
  }
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
    why = "--size: " + Quoted(text) + " is not WIDTHxHEIGHT with each side a whole number from 1 to " +
          std::to_string(kMaxSide);
    return false;
  }
  return true;
}

bool PosterCode(const std::string& code, std::string& why) {
  if (IsValidCode(code)) return true;
  why = "CODE must be \"a\" followed by 12 letters from A to Y, not " + Quoted(code);
  return false;
}

std::optional<PosterPalette> ChoosePalette(const std::string& palette, const std::string& file, bool for_map_colouring,
                                           std::string& error, const std::atomic<bool>* stop) {
  const bool number = !palette.empty() && palette.size() <= 9 &&
                      std::all_of(palette.begin(), palette.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (number) {
    std::optional<PosterPalette> p = ReadPaletteFile(file, std::stol(palette), error, stop);
    if (!p) error = "--palette " + palette + ": " + error;
    return p;
  }
  std::optional<PosterPalette> p = NamedPalette(palette, for_map_colouring);
  if (!p)
    error = "--palette " + Quoted(palette) + " is neither a name (" + PaletteNameList() +
            ") nor a palette number of --palette-file";
  return p;
}

std::string PaletteNameList() {
  std::string names;
  const auto all = PaletteNames();
  for (std::size_t k = 0; k < all.size(); ++k) names += (k == 0 ? "" : k + 1 == all.size() ? " or " : ", ") + all[k];
  return names;
}

std::string PalettePhrase() { return "Palette: " + PaletteNameList() + ", or a palette number of --palette-file"; }

std::optional<Background> ParseBackground(const std::string& text) {
  Background b;
  if (text == "transparent") {
    b.transparent = true;
    return b;
  }
  if (text.size() != 6 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit((unsigned char)c); })) {
    return std::nullopt;
  }
  for (int ch = 0; ch < 3; ++ch) {
    unsigned v = 0;
    std::from_chars(text.data() + 2 * ch, text.data() + 2 * ch + 2, v, 16);
    b.colour[std::size_t(ch)] = v / 255.0;
  }
  return b;
}

std::string BackgroundText(const Background& background) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", unsigned(std::nearbyint(background.colour[0] * 255)),
                unsigned(std::nearbyint(background.colour[1] * 255)),
                unsigned(std::nearbyint(background.colour[2] * 255)));
  return text;
}

std::optional<double> ParseFrameShare(const std::string& text) {
  if (text == "all") return 1.0;
  double percent = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, percent);
  if (text.empty() || ec != std::errc() || ptr != end || !(percent > 0 && percent <= 100)) return std::nullopt;
  return double(static_cast<long double>(percent) / 100);
}

std::string FrameShareText(double share) {
  if (share == 1) return "all";
  char text[32];
  std::snprintf(text, sizeof text, "%g", share * 100);
  return text;
}

bool PosterFrameShare(const std::string& text, double& share, std::string& why) {
  const std::optional<double> parsed = ParseFrameShare(text);
  if (!parsed) {
    why = "--frame: " + Quoted(text) + " is not all or a number above 0 and at most 100 (a percentage, such as 99.5)";
    return false;
  }
  share = *parsed;
  return true;
}

}  // namespace ifs::app
