#pragma once
// The search's arithmetic is that of the x87 unit: every expression is
// worked out with 64-bit significands and rounded to double when it is
// stored. Its results, and so every code found, every pixel and every saved
// byte of a seeded run, depend on it; a compiler whose long double is
// anything else cannot build this program.

#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "ifs-search needs x87 extended long double (64-bit significand)");
static_assert(std::numeric_limits<double>::digits == 53 && std::numeric_limits<double>::is_iec559,
              "ifs-search needs IEEE 754 doubles");
