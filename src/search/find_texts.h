#pragma once
// The text chunks of a find's PNG: the code, the seed and stream that found
// it and its two numbers, in full.

#include "output/png_file.h"
#include "search/find.h"

namespace ifs {

PngTexts FindPngTexts(const Find& find);

}  // namespace ifs
