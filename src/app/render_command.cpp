// Placeholder until the poster renderer lands.
#include <CLI/CLI.hpp>

#include "app/command.h"

namespace ifs::app {

void AddRenderCommand(CLI::App& app, Action& action) {
  auto* sub = app.add_subcommand("render", "Render a found attractor as a large PNG poster");
  sub->callback([&action] { action = [] { return UsageError("render is not available yet"); }; });
}

}  // namespace ifs::app
