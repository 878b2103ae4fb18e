#pragma once
// Several searches on one thread, side by side in the lanes of the exact
// vector kernel (eight to a kernel), each exactly as RunSearch would run
// it on its own: the same start-up, candidates, iterations, verdicts,
// pixels, files, records and counts, and its own key poll and stop flag.

#include <span>

#include "search/lane_kernel.h"
#include "search/search_context.h"

namespace ifs {

struct LaneOptions {
  // The engine's steps alone, one iteration of each search in turn (also
  // what happens where the vector kernel is not available).
  bool engine = false;
  LaneFaults* faults = nullptr;  // tests: values the vector path refuses
};

// Whether the vector kernel was built (x86-64) and the processor runs it.
bool SearchLanesAvailable();

// Does for each context what RunSearch does: start-up, the loop of
// candidates and iterations until its STATE_QUIT, the exit sequence.
// Returns 0, or the first non-zero exit status (kExitNoAdapter).
int RunSearchLanes(std::span<SearchContext* const> contexts, const LaneOptions& options = {});

}  // namespace ifs
