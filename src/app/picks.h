#pragma once
// --min-dimension and --max-lyapunov: bounds that keep only finds at least
// that complex. They can only tighten the search's own test (dimension at
// least 1, Lyapunov exponent at most -0.2 in single precision), never
// loosen it.

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "steps/judgement.h"

namespace ifs::app {

struct PicksOptions {
  std::optional<double> min_dimension;
  std::optional<double> max_lyapunov;
};

// Adds both options to `app`.
void AddPicksOptions(CLI::App& app, PicksOptions& picks);

// The bounds they ask for; false with the reason when one is looser than
// the search's own. A bound given as -0.2 is the search's own (the test
// compares with -0.2 in single precision).
bool PickedThresholds(const PicksOptions& picks, Thresholds& bounds, std::string& why);

// " --min-dimension X --max-lyapunov Y" for the options given, to repeat a run.
std::string PicksArguments(const PicksOptions& picks);

}  // namespace ifs::app
