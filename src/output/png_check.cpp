#include "output/png_check.h"

#include <png.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

namespace ifs {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// IEND: no data, the type and its CRC.
constexpr std::array<std::uint8_t, 12> kEnd = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};

std::uint32_t BigEndian(const std::uint8_t* bytes) {
  return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

std::string SizeText(std::uint32_t width, std::uint32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

bool PngLooksWhole(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = std::strerror(errno);
    return false;
  }
  // The signature and the IHDR chunk: length 13, type, 13 bytes, CRC.
  std::array<std::uint8_t, 33> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  if (in.gcount() != std::streamsize(head.size()) || !std::equal(kSignature.begin(), kSignature.end(), head.begin())) {
    why = "not a PNG file";
    return false;
  }
  const std::uint8_t* chunk = head.data() + 8;
  if (BigEndian(chunk) != 13 || std::memcmp(chunk + 4, "IHDR", 4) != 0 ||
      crc32(0, chunk + 4, 17) != BigEndian(chunk + 21)) {
    why = "its header is damaged";
    return false;
  }
  if (BigEndian(chunk + 8) != width || BigEndian(chunk + 12) != height) {
    why = "not a " + SizeText(width, height) + " picture";
    return false;
  }
  std::array<std::uint8_t, 12> tail{};
  in.seekg(-std::streamoff(tail.size()), std::ios::end);
  in.read(reinterpret_cast<char*>(tail.data()), tail.size());
  if (in.gcount() != std::streamsize(tail.size()) || tail != kEnd) {
    why = "it is cut off (no IEND chunk at its end)";
    return false;
  }
  return true;
}

bool PngDecodes(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height, std::string& why) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    why = image.message[0] != '\0' ? image.message : "not a PNG file";
    png_image_free(&image);
    return false;
  }
  if (image.width != width || image.height != height) {
    png_image_free(&image);
    why = "not a " + SizeText(width, height) + " picture";
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    why = image.message[0] != '\0' ? image.message : "it does not decode";
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace ifs

namespace ifs {

bool ReadPngTexts(const std::filesystem::path& path, std::vector<std::pair<std::string, std::string>>& texts,
                  std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = std::strerror(errno);
    return false;
  }
  std::array<std::uint8_t, 8> signature{};
  in.read(reinterpret_cast<char*>(signature.data()), signature.size());
  if (in.gcount() != std::streamsize(signature.size()) || signature != kSignature) {
    why = "not a PNG file";
    return false;
  }
  texts.clear();
  for (;;) {
    std::array<std::uint8_t, 8> head{};  // length and type
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    if (in.gcount() != std::streamsize(head.size())) {
      why = "it is cut off";
      return false;
    }
    const std::uint32_t length = BigEndian(head.data());
    const std::string type(reinterpret_cast<const char*>(head.data() + 4), 4);
    if (type == "IDAT" || type == "IEND") return true;
    if (length > (1u << 24)) {
      why = "a chunk of " + std::to_string(length) + " bytes";
      return false;
    }
    std::vector<char> data(std::size_t(length) + 4);  // and its CRC
    in.read(data.data(), std::streamsize(data.size()));
    if (in.gcount() != std::streamsize(data.size())) {
      why = "it is cut off";
      return false;
    }
    if (type == "tEXt") {
      const std::string chunk(data.data(), length);
      const std::size_t nul = chunk.find('\0');
      if (nul != std::string::npos) texts.emplace_back(chunk.substr(0, nul), chunk.substr(nul + 1));
    }
  }
}

}  // namespace ifs
