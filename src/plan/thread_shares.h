#pragma once
// How the searches of a run are spread over threads. With the search lanes
// (the default where the processor runs the exact vector kernel) they are
// packed onto min(searches, cores) threads, more only where a thread would
// hold more than a kernel's lanes, each thread running its share side by
// side; with the engine's steps (--engine-steps) each search has a thread
// of its own. Cores are the CPUs this process may run on (UsableCores,
// platform/cores.h).

#include <vector>

namespace ifs {

// --jobs 0: the searches that make the machine fastest, a kernel's lanes
// on every usable core with the lanes, one per core without.
unsigned FastestJobs(unsigned cores, bool lanes);

// How many searches each thread runs: `searches` shared out as evenly as
// possible, the first threads taking one more.
std::vector<unsigned> ThreadShares(unsigned searches, unsigned cores, bool lanes);

}  // namespace ifs
