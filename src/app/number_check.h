#pragma once
// Command-line numbers: whole numbers in digits only, seeds, and real
// numbers in a range, with messages that say what was wrong (the value
// quoted as it was given, on one line).

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

namespace ifs::app {

// A whole number of at least `least`, written in digits only (no sign, no
// fraction), that fits in 64 bits.
CLI::Validator WholeNumber(std::uint64_t least);

// A seed of the random streams: any unsigned 64-bit number, in digits
// only. Every --seed of every command takes this and nothing else.
CLI::Validator SeedNumber();

// A finite real number above 0.
CLI::Validator PositiveReal();

// A real number from `low` to `high`, both included (so never NaN, and
// infinite only where a bound is).
CLI::Validator RealRange(double low, double high);

// Holds every number option of `app` and of its subcommands to what its
// text says: a real one refuses NaN in every spelling the conversion reads
// ("nan", "NaN", "-nan", "nan(...)"), a whole one reads its digits as
// decimal ("010" is ten). Called once every command is added, so an option
// added later is held to it too.
void CheckEveryNumber(CLI::App& app);

}  // namespace ifs::app
