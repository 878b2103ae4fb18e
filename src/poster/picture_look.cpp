#include "poster/picture_look.h"

namespace ifs {

bool CellsFit(const PictureLook& look, std::string& why) {
  if (look.cells() <= kMaxCells) return true;
  why = "--size " + std::to_string(look.width) + "x" + std::to_string(look.height) + " with --supersample " +
        std::to_string(look.supersample) + " needs " + std::to_string(look.cells()) + " cells; at most " +
        std::to_string(kMaxCells) + " fit (lower the size or the supersampling)";
  return false;
}

}  // namespace ifs
