#include "app/command.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstring>

#include "platform/visible_text.h"

namespace ifs::app {

int UsageError(const std::string& message) {
  std::fprintf(stderr, "ifs-search: %s\n", Visible(message).c_str());
  return kExitUsage;
}

int Interrupted(const std::string& command, int signal, const std::string& detail) {
  const char* name = sigabbrev_np(signal);
  std::fprintf(stderr, "ifs-search: %s: interrupted by SIG%s%s\n", command.c_str(), name != nullptr ? name : "?",
               detail.empty() ? "" : (" (" + detail + ")").c_str());
  return 128 + signal;
}

std::string ParseRefusal(CLI::App& app, const CLI::ParseError& error) {
  // A required argument missing because an unknown option stood in its
  // place, or arguments left over: the first unknown option is named, else
  // the first argument too many.
  const bool extra = dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr;
  if (dynamic_cast<const CLI::RequiredError*>(&error) == nullptr && !extra) return error.what();
  std::vector<CLI::App*> apps = app.get_subcommands();
  apps.insert(apps.begin(), &app);
  auto command = [&app](const CLI::App* given) { return given == &app ? std::string() : given->get_name() + ": "; };
  for (CLI::App* given : apps) {
    for (const std::string& arg : given->remaining()) {
      if (arg.size() < 2 || arg.front() != '-') continue;
      return command(given) + Quoted(arg) + " is not an option";
    }
  }
  if (extra) {
    for (CLI::App* given : apps) {
      for (const std::string& arg : given->remaining()) {
        return command(given) + Quoted(arg) + " is an argument too many";
      }
    }
  }
  return error.what();
}

void AddPicks(CLI::App& app, Picks& picks) {
  app.add_option("--min-dimension", picks.min_dimension,
                 "Keep only candidates whose correlation dimension is at least X (1 or more: the search's own bound "
                 "is 1) wherever the test applies");
  app.add_option("--max-lyapunov", picks.max_lyapunov,
                 "Keep only candidates whose Lyapunov exponent is at most Y (-0.2 or less: the search's own bound "
                 "is -0.2) wherever the test applies");
  app.add_option("--min-coverage", picks.min_coverage,
                 "Keep only finds that light at least this share X of the screen's plot area (0 to 1), judged at "
                 "their acceptance");
  app.add_option("--min-spread", picks.min_spread,
                 "Keep only finds whose spread is at least Y (0 to 1: near 0 a small core with rays reaching far "
                 "out, near 1 an attractor that fills its box), judged at their acceptance");
}

}  // namespace ifs::app
