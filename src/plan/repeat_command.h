#pragma once
// The commands that repeat a run, and a find of it: the one maker of each,
// for the search's seed note, the gallery's data (from a running search or
// rebuilt) and the page, which puts each find's own code, seed and stream
// into the inspect command's template. Each starts with the program as it
// can be run (platform/program_name.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plan/shard.h"
#include "search/picks.h"

namespace ifs {

// The options that decide a run's finds.
struct RunArguments {
  std::uint64_t seed = 0;
  unsigned jobs = 1;                   // searches in the process
  Shard shard;                         // its part of the run
  std::optional<std::uint64_t> count;  // --count, when the run was counted
  Picks picks;
};

// " --seed S[ --jobs J][ --shard I/N][ --count C][ --min-dimension X][ --max-lyapunov Y]":
// each option only where it is not the default.
std::string RepeatArguments(const RunArguments& run);

// The program and the arguments, and " --gallery" for a run that kept one.
std::string RepeatCommand(std::string_view program, const RunArguments& run, bool gallery);

// "PROGRAM inspect CODE --seed S --stream J[ picks]": what plays a find of
// a run with these picks again.
std::string InspectCommand(std::string_view program, std::string_view code, std::string_view seed,
                           std::string_view stream, const Picks& picks);

// The inspect command with "{code}", "{seed}" and "{stream}" for the
// find's own, as the page's data carry it.
std::string InspectTemplate(std::string_view program, const Picks& picks);

}  // namespace ifs
