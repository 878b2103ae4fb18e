#pragma once
// Rounding of reals to integers: to the nearest, an exact half going to the
// even neighbour (399.5 -> 400, 224.5 -> 224).

#include <cmath>

namespace ifs {

// The same result as std::nearbyint under the default rounding mode, which
// this program never changes. std::lrint rounds in that mode too, straight
// into an integer register; std::nearbyint on a long double saves and
// restores the whole floating-point environment on every call, which in the
// plot step cost more than all the rest of an iteration.
inline long RoundHalfEven(long double value) { return std::lrint(value); }

}  // namespace ifs
