#include "plan/repeat_command.h"

namespace ifs {

std::string RepeatArguments(const RunArguments& run) {
  std::string args = " --seed " + std::to_string(run.seed);
  if (run.jobs > 1) args += " --jobs " + std::to_string(run.jobs);
  if (run.shard.sharded()) args += " --shard " + run.shard.text();
  if (run.count) args += " --count " + std::to_string(*run.count);
  return args + PicksArguments(run.picks);
}

std::string RepeatCommand(const RunArguments& run, bool gallery) {
  return "ifs-search" + RepeatArguments(run) + (gallery ? " --gallery" : "");
}

std::string InspectCommand(std::string_view code, std::string_view seed, std::string_view stream,
                           const Picks& picks) {
  return "ifs-search inspect " + std::string(code) + " --seed " + std::string(seed) + " --stream " +
         std::string(stream) + PicksArguments(picks);
}

std::string InspectTemplate(const Picks& picks) { return InspectCommand("{code}", "{seed}", "{stream}", picks); }

}  // namespace ifs
