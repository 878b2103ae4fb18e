#pragma once
// Lane masks: bit l set for lane l. The kernels keep their lanes' states in
// such masks (the lanes left to the engine, those to repair, those that
// left) and visit the lanes of a mask one by one. Plain C++, for the
// callers built on every processor too.

#include <bit>

namespace ifs::exact {

// Calls visit(l) for every lane l set in `mask`, the lowest first.
template <typename Visit>
[[gnu::always_inline]] inline void ForEachLane(int mask, Visit&& visit) {
  for (unsigned bits = unsigned(mask); bits != 0; bits &= bits - 1) visit(std::countr_zero(bits));
}

}  // namespace ifs::exact
