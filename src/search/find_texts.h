#pragma once
// The text chunks of a find's PNG: the code, the seed and stream that found
// it and its two numbers, in full, and the measures of its form where they
// were made.

#include "output/png_file.h"
#include "search/find.h"
#include "search/form_measures.h"

namespace ifs {

PngTexts FindPngTexts(const Find& find);

// Coverage, Spread and Balance, each where it is a number, added to `texts`.
void AddFormTexts(const FormMeasures& form, PngTexts& texts);

}  // namespace ifs
