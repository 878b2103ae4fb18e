#include "search/find_texts.h"

#include <cmath>
#include <string>

#include "output/json.h"

namespace ifs {

PngTexts FindPngTexts(const Find& find) {
  PngTexts texts = {
      {png_key::kSoftware, "ifs-search"},
      {png_key::kCode, find.code},
      {png_key::kSeed, std::to_string(find.seed)},
      {png_key::kStream, std::to_string(find.stream)},
      {png_key::kLyapunov, JsonNumber(find.lyapunov)},
      {png_key::kDimension, JsonNumber(find.dimension)},
  };
  AddFormTexts({find.coverage, find.spread, find.balance}, texts);
  return texts;
}

void AddFormTexts(const FormMeasures& form, PngTexts& texts) {
  for (const auto& [key, value] : {std::pair{png_key::kCoverage, form.coverage},
                                   std::pair{png_key::kSpread, form.spread},
                                   std::pair{png_key::kBalance, form.balance}}) {
    if (std::isfinite(value)) texts.emplace_back(key, JsonNumber(value));
  }
}

}  // namespace ifs
