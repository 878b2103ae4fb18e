#include "search/collect_bounds.h"

#include "search/constants.h"

namespace ifs {

void CollectBounds(SearchContext& ctx) {
  SearchState& s = ctx.s;
  if (s.n < kBoxFrom || s.n > kBoxUntil) return;
  if (s.x < s.xmin) s.xmin = s.x;
  if (s.x > s.xmax) s.xmax = s.x;
  if (s.y < s.ymin) s.ymin = s.y;
  if (s.y > s.ymax) s.ymax = s.y;
}

}  // namespace ifs
