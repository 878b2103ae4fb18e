#include "app/command.h"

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

}  // namespace ifs::app
