#include "steps/collect_bounds.h"

#include "state/constants.h"

namespace ifs {

void CollectBounds(SearchState& s) {
  if (s.n < kBoxFrom || s.n > kBoxUntil) return;
  if (s.x < s.xmin) s.xmin = s.x;
  if (s.x > s.xmax) s.xmax = s.x;
  if (s.y < s.ymin) s.ymin = s.y;
  if (s.y > s.ymax) s.ymax = s.y;
}

}  // namespace ifs
