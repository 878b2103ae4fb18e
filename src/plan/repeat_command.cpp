#include "plan/repeat_command.h"

namespace ifs {

std::string RepeatArguments(const RunArguments& run) {
  std::string args = " --seed " + std::to_string(run.seed);
  if (run.jobs > 1) args += " --jobs " + std::to_string(run.jobs);
  if (run.shard.sharded()) args += " --shard " + run.shard.text();
  if (run.count) args += " --count " + std::to_string(*run.count);
  return args + PicksArguments(run.picks);
}

std::string RepeatCommand(std::string_view program, const RunArguments& run, bool gallery) {
  return std::string(program) + RepeatArguments(run) + (gallery ? " --gallery" : "");
}

std::string InspectCommand(std::string_view program, std::string_view code, std::string_view seed,
                           std::string_view stream, const Picks& picks) {
  return std::string(program) + " inspect " + std::string(code) + " --seed " + std::string(seed) + " --stream " +
         std::string(stream) + PicksArguments(picks);
}

std::string InspectTemplate(std::string_view program, const Picks& picks) {
  return InspectCommand(program, "{code}", "{seed}", "{stream}", picks);
}

}  // namespace ifs
