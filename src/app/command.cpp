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

int Interrupted(const std::string& command, int signal) {
  const char* name = sigabbrev_np(signal);
  std::fprintf(stderr, "ifs-search: %s: interrupted by SIG%s\n", command.c_str(), name != nullptr ? name : "?");
  return 128 + signal;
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
