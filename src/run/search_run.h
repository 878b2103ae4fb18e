#pragma once
// A planned run carried out (plan/run_plan.h): every search of it on its
// own screen and random stream, with its reporter (and its side of the
// gallery), whatever the number of searches. The one shown, if the plan
// has one, runs on this thread with the window where there is one, the
// rate and the pause, and this thread's keyboard and signals reach it
// through its own keyboard; the others run on threads of search lanes (or
// one thread each with the engine's steps) while this thread watches the
// keyboard, the signals and the progress for them.

#include <cstdint>
#include <filesystem>

#include "gallery/live_gallery.h"
#include "plan/run_plan.h"
#include "platform/signal_watch.h"
#include "run/backend.h"
#include "run/progress.h"
#include "run/terminal_lines.h"
#include "search/search_context.h"
#include "search/search_stats.h"

namespace ifs {

// What the searches of a run need beyond the plan.
struct SearchRunOptions {
  std::uint64_t seed = 0;
  std::filesystem::path output;  // the output folder
  FindFiles files;               // what each find is saved as besides its PCX file
  bool json = false;             // the records as JSON Lines
  // The search shown: where it is drawn, its sound, and how it is watched.
  BackendChoice backend = BackendChoice::kDefault;
  bool quiet = false;
  double rate = 0;   // iterations per second at most (0: no limit)
  double pause = 0;  // seconds to hold after each find
  // The run's progress off a terminal (every), and its count; the kept
  // finds are the gallery's.
  ProgressOptions progress;
};

struct RunTotals {
  SearchStats stats;  // every search's, added up
  double seconds = 0;
};

// Runs the plan's searches until each ends (its quota, a key, a signal);
// every find's files are written and its record printed before it
// returns. 0, or the first non-zero exit status (kExitNoAdapter).
int RunSearches(const RunPlan& plan, const SearchRunOptions& options, SignalWatch& signals, TerminalLines& lines,
                LiveGallery* gallery, RunTotals& totals);

}  // namespace ifs
