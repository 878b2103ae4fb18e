#include "search/find_texts.h"

#include <string>

#include "output/json.h"

namespace ifs {

PngTexts FindPngTexts(const Find& find) {
  return {
      {png_key::kSoftware, "ifs-search"},
      {png_key::kCode, find.code},
      {png_key::kSeed, std::to_string(find.seed)},
      {png_key::kStream, std::to_string(find.stream)},
      {png_key::kLyapunov, JsonNumber(find.lyapunov)},
      {png_key::kDimension, JsonNumber(find.dimension)},
  };
}

}  // namespace ifs
