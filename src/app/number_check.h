#pragma once
// Command-line numbers: whole numbers in digits only, and positive reals,
// with messages that say what was wrong.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

namespace ifs::app {

// A whole number of at least `least`, written in digits only (no sign, no
// fraction), that fits in 64 bits.
CLI::Validator WholeNumber(std::uint64_t least);

// A finite real number above 0.
CLI::Validator PositiveReal();

// A finite real number (no NaN, no infinity); a range check goes beside it.
CLI::Validator FiniteReal();

}  // namespace ifs::app
