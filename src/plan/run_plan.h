#pragma once
// The plan of a search run from its options, before anything runs: how
// many searches this process runs and which (plan/search_plan.h), whether
// they run side by side in the search lanes or each through the engine's
// steps, how they share the threads, whether one is shown on the program's
// own thread (with the window, where there is one), the picks' bounds, and
// the refusal of options that do not go together.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plan/search_plan.h"
#include "plan/shard.h"
#include "search/picks.h"
#include "steps/judgement.h"

namespace ifs {

// The most searches one process runs.
constexpr unsigned kMaxJobs = 1024;
// The most threads that encode the finds' files; the saves of one search
// always go to the same one, so that its records keep their order.
constexpr unsigned kMaxWriters = 64;

// The writers of a run of `places` searches on `cores` cores: a find's
// files take about a millisecond and a half of a core to encode
// (bench/png_settings_bench.cpp) and each core finds up to two hundred a
// second, so one writer for every three cores keeps up; never more than
// there are searches.
unsigned WritersFor(unsigned places, unsigned cores);

// What the command line asks of the run.
struct RunRequest {
  std::optional<std::uint64_t> count;  // --count
  unsigned jobs = 1;                   // --jobs; 0: as many as make the machine fastest
  std::string shard;                   // --shard "I/N", "" when not given
  Picks picks;
  bool window = false;        // --window
  bool headless = false;      // --headless
  bool watching = false;      // --rate or --pause
  bool engine_steps = false;  // --engine-steps
};

// What the run may use.
struct Machine {
  unsigned cores = 1;    // the CPUs this process may run on (UsableCores)
  bool lanes = false;    // the processor runs the search lanes (SearchLanesAvailable)
  bool display = false;  // a window may be there (a display is named and the build has the window)
};

struct RunPlan {
  unsigned jobs = 1;   // the searches of this process (--jobs, or what --jobs 0 makes)
  Shard shard;         // its part of the run
  bool lanes = false;  // in the search lanes; else each through the engine's steps
  unsigned cores = 1;
  Thresholds bounds;           // the picks' bounds
  FormMinimums form_minimums;  // the picks' least measures of form
  // The searches with something to find, in the order of their jobs.
  std::vector<PlannedSearch> searches;
  // The first of them runs on the program's own thread, where the window
  // can show it and the rate and the pause can hold it back; the others
  // (all of them when none is shown) run on threads of their own. One is
  // shown when it is the only one, or with --window, or where a display
  // is named and not --headless.
  bool shown = false;
  std::vector<unsigned> shares;  // how many of those each thread runs (ThreadShares)
  unsigned places = 1;           // the run's board: one place per job up to the last planned
  unsigned writers = 1;          // the threads that write the finds' files
};

// The plan, or false with the reason for refusing the options (a usage
// error: nothing has run).
bool PlanRun(const RunRequest& request, const Machine& machine, RunPlan& plan, std::string& why);

}  // namespace ifs
