#include "plan/run_plan.h"

#include <algorithm>

#include "plan/thread_shares.h"

namespace ifs {

unsigned WritersFor(unsigned places, unsigned cores) {
  return std::max(1u, std::min({places, (cores + 2) / 3, kMaxWriters}));
}

bool PlanRun(const RunRequest& r, const Machine& machine, RunPlan& plan, std::string& why) {
  if (r.window && r.headless) {
    why = "--window and --headless exclude each other";
    return false;
  }
  if (r.jobs > kMaxJobs) {
    why = "--jobs: \"" + std::to_string(r.jobs) + "\" is not a whole number from 0 to " + std::to_string(kMaxJobs);
    return false;
  }
  RunPlan p;
  p.lanes = !r.engine_steps && machine.lanes;
  p.cores = machine.cores;
  p.jobs = r.jobs == 0 ? std::min(kMaxJobs, FastestJobs(machine.cores, p.lanes)) : r.jobs;
  if (p.jobs > 1 && r.watching) {
    why = "--rate and --pause are for watching one search: they cannot be used with --jobs above 1";
    return false;
  }
  if (!r.shard.empty() && !ParseShard(r.shard, p.shard, why)) return false;
  if (r.jobs == 0 && p.shard.sharded()) {
    why = "--shard " + r.shard + " with --jobs 0: give the same --jobs N to every part (--jobs 0 follows each " +
          "machine's cores, and parts of different sizes would overlap or leave gaps)";
    return false;
  }
  if (std::uint64_t(p.jobs) * p.shard.parts > kMaxStreams) {
    why = "--jobs " + std::to_string(p.jobs) + " with --shard " + r.shard + " makes more than " +
          std::to_string(kMaxStreams) + " searches";
    return false;
  }
  if (!PickedThresholds(r.picks, p.bounds, why)) return false;
  p.form_minimums = PickedMinimums(r.picks);
  p.searches = PlanSearches(r.count, p.jobs, p.shard);
  p.shown = p.jobs == 1 || r.window || (!r.headless && machine.display);
  const unsigned on_threads = unsigned(p.searches.size()) - (p.shown ? 1 : 0);
  p.shares = ThreadShares(on_threads, p.cores, p.lanes);
  p.places = 0;
  for (const PlannedSearch& s : p.searches) p.places = std::max(p.places, s.job + 1);
  p.writers = WritersFor(p.places, p.cores);
  plan = std::move(p);
  return true;
}

}  // namespace ifs
