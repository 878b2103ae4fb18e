#pragma once
// Looks for the poster layer's tests: one cell a pixel unless asked,
// coloured by run in the search's palette, as the cases were written.

#include <cstdint>

#include "drawing/palette.h"
#include "poster/picture_look.h"

namespace ifs {

inline PictureLook PlainLook(std::uint32_t width, std::uint32_t height, std::uint64_t points = 1,
                             std::uint64_t seed = 1) {
  PictureLook look;
  look.width = width;
  look.height = height;
  look.supersample = 1;
  look.points = points;
  look.seed = seed;
  look.map_colouring = false;
  look.palette = {"search", BuildPalette(), 63};
  return look;
}

// The tone map's part: cells per pixel along a side, gamma and bits per
// sample (the size is the cells').
inline PictureLook ToneLook(int supersample, double gamma, int depth) {
  PictureLook look = PlainLook(1, 1);
  look.supersample = supersample;
  look.gamma = gamma;
  look.depth = depth;
  return look;
}

}  // namespace ifs
