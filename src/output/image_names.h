#pragma once
// The names of a find's image files.

#include <string>
#include <string_view>

namespace ifs {

// "aMQFJWAN.PCX" for the code aMQFJWANCRTKH: its first 8 characters, an
// 8.3 name. Two codes that share them share the file.
inline std::string ImageFileName(std::string_view code) { return std::string(code.substr(0, 8)) + ".PCX"; }

// "aMQFJWANCRTKH.png": the full code, so that no find is lost when two
// codes share their first 8 letters.
inline std::string PngFileName(std::string_view code) { return std::string(code) + ".png"; }

// The gallery's thumbnails' folder, and "thumbs/<code>.png", a thumbnail's
// path in the output folder.
constexpr std::string_view kThumbFolder = "thumbs";
inline std::string ThumbPath(std::string_view code) {
  return std::string(kThumbFolder) + "/" + std::string(code) + ".png";
}

}  // namespace ifs
