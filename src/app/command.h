#pragma once
// What every subcommand shares: its action once the command line has been
// parsed, and the exit statuses.

#include <functional>
#include <string>

#include "search/picks.h"

namespace CLI {
class App;
class ParseError;
}

namespace ifs::app {

using Action = std::function<int()>;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;  // bad input: nothing was searched or written

// Prints "ifs-search: <message>" on stderr, on one line (Visible), and
// returns kExitUsage.
int UsageError(const std::string& message);

// What a refused command line says: the parser's own words, except where
// an argument it does not know took the place of one it needs ("gallery
// -dash"): that argument is named, not the one missing.
std::string ParseRefusal(CLI::App& app, const CLI::ParseError& error);

// A command ended by a signal: "ifs-search: <command>: interrupted by
// <signal>[ (<detail>)]" on stderr, and the status that says so, 128 +
// the signal.
int Interrupted(const std::string& command, int signal, const std::string& detail = "");

// --min-dimension and --max-lyapunov, the picks (search/picks.h), on the
// search and on inspect.
void AddPicks(CLI::App& app, Picks& picks);

// Registration of the subcommands: each adds itself to `app` and, when it
// is the one given, sets `action`. Those that print commands to run start
// them with `program`, the program as it can be run (ProgramAsRun).
void AddInspectCommand(CLI::App& app, Action& action);
void AddGalleryCommand(CLI::App& app, Action& action, const std::string& program);
void AddRenderCommand(CLI::App& app, Action& action);
void AddExportCommand(CLI::App& app, Action& action);
void AddFilmCommand(CLI::App& app, Action& action);
// The search itself: the options of the program without a subcommand.
void AddSearchOptions(CLI::App& app, Action& action, const std::string& program);

}  // namespace ifs::app
