#pragma once

#include "state/search_state.h"

namespace ifs {

// Widens the orbit's bounding box by the current point during iterations
// 100 to 1000 (both included); does nothing outside them.
void CollectBounds(SearchState& s);

}  // namespace ifs
