// ifs-search: hunts strange attractors of two affine maps.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <string>

#include "app/command.h"
#include "app/number_check.h"
#include "platform/program_name.h"
#include "platform/visible_text.h"

int main(int argc, char** argv) {
  using namespace ifs::app;
  CLI::App cli{
      "ifs-search: hunts strange attractors among random iterated function systems of two affine maps.\n"
      "Without a subcommand it searches until a key, Ctrl-C or --count ends it, saving every accepted\n"
      "attractor as an 800 x 600 PCX image named after its code.",
      "ifs-search"};
  cli.require_subcommand(0, 1);
  cli.set_version_flag("--version", "ifs-search 1.0");
  Action action;
  const std::string program = ifs::ProgramAsRun(argc > 0 ? argv[0] : "");
  AddSearchOptions(cli, action, program);
  AddInspectCommand(cli, action);
  AddRenderCommand(cli, action);
  AddGalleryCommand(cli, action, program);
  AddExportCommand(cli, action);
  AddFilmCommand(cli, action);
  CheckEveryNumber(cli);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return cli.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    return UsageError(ParseRefusal(cli, e));
  }
  if (!action) return kExitOk;
  try {
    // Unwinding restores the terminal and removes unfinished files.
    return action();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ifs-search: %s\n", ifs::Visible(e.what()).c_str());
    return kExitFailure;
  }
}
