#include "gallery/own_pictures.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "output/png_check.h"
#include "output/png_keys.h"
#include "platform/screen.h"

namespace ifs {
namespace {

struct PngHeader {
  std::uint32_t width = 0, height = 0;
};

// The size in a PNG's header, if the file starts as a PNG does.
std::optional<PngHeader> HeaderOf(const std::filesystem::path& path) {
  static constexpr std::array<unsigned char, 16> kStart = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                                           0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  std::array<unsigned char, 24> bytes{};
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) return std::nullopt;
  if (!std::equal(kStart.begin(), kStart.end(), bytes.begin())) return std::nullopt;
  const auto word = [&bytes](std::size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 |
           std::uint32_t(bytes[at + 3]);
  };
  return PngHeader{word(16), word(20)};
}

// Whether the texts are a find's of `code`: they name it, and no points (a poster's).
bool FindTexts(const std::vector<std::pair<std::string, std::string>>& texts, const std::string& code) {
  const bool named = std::any_of(texts.begin(), texts.end(),
                                 [&code](const auto& t) { return t.first == png_key::kCode && t.second == code; });
  const bool points = std::any_of(texts.begin(), texts.end(), [](const auto& t) { return t.first == png_key::kPoints; });
  return named && !points;
}

}  // namespace

bool ForeignPng(const std::filesystem::path& path, const std::string& code, std::string& what) {
  const std::optional<PngHeader> header = HeaderOf(path);
  if (!header) return false;  // not a PNG: damage, made again
  const std::string size = std::to_string(header->width) + " x " + std::to_string(header->height);
  if (header->width != std::uint32_t(Screen::kWidth) || header->height != std::uint32_t(Screen::kHeight)) {
    what = "a " + size + " PNG, not a find's screen";
    return true;
  }
  std::vector<std::pair<std::string, std::string>> texts;
  std::string why;
  if (!ReadPngTexts(path, texts, why)) return false;  // cut off before its texts: damage
  if (FindTexts(texts, code)) return false;
  what = "a " + size + " PNG whose text chunks are not those of a find of " + code;
  return true;
}

bool GalleryPng(const std::filesystem::path& path, const std::string& code) {
  const std::optional<PngHeader> header = HeaderOf(path);
  if (!header || header->width != std::uint32_t(Screen::kWidth) || header->height != std::uint32_t(Screen::kHeight)) {
    return false;
  }
  std::vector<std::pair<std::string, std::string>> texts;
  std::string why;
  return ReadPngTexts(path, texts, why) && FindTexts(texts, code);
}

}  // namespace ifs
