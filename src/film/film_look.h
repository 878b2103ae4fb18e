#pragma once
// The look of a film's frames by default: a poster's look (poster/picture_look.h)
// with what a film changes: smaller frames of fewer points, one cell a
// pixel; coloured by map in the same palette, as every picture is.

#include "poster/picture_look.h"

namespace ifs::film {

inline PictureLook DefaultFilmLook() {
  PictureLook look;
  look.width = 1280;
  look.height = 720;
  look.points = 10'000'000;
  look.supersample = 1;
  return look;
}

}  // namespace ifs::film
