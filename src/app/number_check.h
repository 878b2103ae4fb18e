#pragma once
// Command-line numbers: whole numbers in digits only, seeds, and real
// numbers in a range, with messages that say what was wrong (the value
// quoted as it was given, on one line).

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace ifs::app {

// A whole number of at least `least`, written in digits only (no sign, no
// fraction), that fits in 64 bits.
CLI::Validator WholeNumber(std::uint64_t least);

// A whole number from `low` to `high`, both included, in digits only.
CLI::Validator WholeRange(std::uint64_t low, std::uint64_t high);

// One of `names`, as written (digits read as decimal: "016" is 16).
CLI::Validator OneOf(std::vector<std::string> names);

// A seed of the random streams: any unsigned 64-bit number, in digits
// only. Every --seed of every command takes this and nothing else.
CLI::Validator SeedNumber();

// The real numbers below are decimal numbers only, as CheckEveryNumber
// holds every real option to.

// A finite real number above 0.
CLI::Validator PositiveReal();

// A real number from `low` to `high`, both included (so never NaN, and
// infinite only where a bound is).
CLI::Validator RealRange(double low, double high);

// Holds every number option of `app` and of its subcommands to what its
// text says: a real one takes a decimal number alone (an optional minus,
// digits with an optional point, an optional exponent: never hex, NaN or
// infinity in any spelling the conversion would read), a whole one reads
// its digits as decimal ("010" is ten). Called once every command is added, so an option
// added later is held to it too.
void CheckEveryNumber(CLI::App& app);

}  // namespace ifs::app
