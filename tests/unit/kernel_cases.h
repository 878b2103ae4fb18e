#pragma once
// The vector kernels' cases, for the tests of each kernel against the
// engine's steps: attractors found by the search, and the corner cases of
// the rules.

#include <ostream>

namespace ifs::testing {

struct KernelCase {
  const char* code;
  const char* what;
};

inline void PrintTo(const KernelCase& c, std::ostream* os) { *os << c.code; }

// Attractors found by the search, and the corner cases of the rules: a map
// whose first column is zero (the separation then loses its x component,
// the shadow point keeps the x of the point and the next step keeps the
// map), maps with zero coefficients, a singular map never chosen and one
// always chosen, two singular maps, orbits that shrink to zero through the
// subnormal numbers, and one that escapes and restarts.
inline constexpr KernelCase kKernelCases[] = {
    {"aFISIIAWONGAR", "attractor"},
    {"aOUKYRJTHQNNX", "attractor"},
    {"aHGSLSECUWCER", "attractor"},
    {"aTSOHEGJVDXDU", "attractor"},
    {"aMRHONNSMMSMM", "first column zero"},
    {"aSMMSQQSMMSAA", "zero coefficients"},
    {"aMMMMMMRPPRQQ", "map 1 zero, never chosen"},
    {"aRPPRQQMMMMMM", "map 2 zero, always the other"},
    {"aMQMMMMMMMMMM", "two singular maps"},
    {"aMMMMMMMMMMMM", "everything zero"},
    {"aMSMJMMSMMSMM", "shrinks to zero"},
    {"aNMMNMMHMMHMM", "shrinks to zero, both maps"},
    {"aYMMYMMMMMMMM", "escapes"},
};

}  // namespace ifs::testing
