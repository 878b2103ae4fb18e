#pragma once
// --min-dimension and --max-lyapunov: bounds that keep only finds at least
// that complex. They can only tighten the search's own test (dimension at
// least 1, Lyapunov exponent at most -0.2 in single precision), never
// loosen it.

#include <CLI/CLI.hpp>

#include <string>

#include "search/picks.h"
#include "steps/judgement.h"

namespace ifs::app {

using PicksOptions = Picks;

// Adds both options to `app`.
void AddPicksOptions(CLI::App& app, PicksOptions& picks);

// The bounds they ask for; false with the reason when one is looser than
// the search's own. A bound given as -0.2 is the search's own (the test
// compares with -0.2 in single precision).
bool PickedThresholds(const PicksOptions& picks, Thresholds& bounds, std::string& why);

// PicksArguments (search/picks.h) gives " --min-dimension X --max-lyapunov Y"
// for the options given, to repeat a run.

}  // namespace ifs::app
