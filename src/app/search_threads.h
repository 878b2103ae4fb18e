#pragma once
// How the searches of a run are spread over threads. With the search lanes
// (the default where the processor runs the exact vector kernel) they are
// packed onto min(searches, cores) threads, more only where a thread would
// hold more than a kernel's lanes, each thread running its share side by
// side; with the engine's steps (--engine-steps) each search has a thread
// of its own, as RunSearch. Cores are the CPUs this process may run on
// (UsableCores, platform/cores.h).

#include <atomic>
#include <thread>
#include <vector>

#include "search/search_context.h"

namespace ifs::app {

// --jobs 0: the searches that make the machine fastest, a kernel's lanes
// on every usable core with the lanes, one per core without.
unsigned FastestJobs(unsigned cores, bool lanes);

// How many searches each thread runs: `searches` shared out as evenly as
// possible, the first threads taking one more.
std::vector<unsigned> ThreadShares(unsigned searches, unsigned cores, bool lanes);

class SearchThreads {
 public:
  // Starts the searches: contexts[0 .. share0) on the first thread, and so on.
  SearchThreads(const std::vector<SearchContext*>& contexts, unsigned cores, bool lanes);
  ~SearchThreads();
  SearchThreads(const SearchThreads&) = delete;
  SearchThreads& operator=(const SearchThreads&) = delete;

  bool Running() const { return running_.load() > 0; }
  unsigned threads() const { return unsigned(threads_.size()); }
  // Waits for every thread; the first non-zero exit status, else 0.
  int Join();

 private:
  std::vector<std::thread> threads_;
  std::vector<int> status_;
  std::atomic<unsigned> running_{0};
};

}  // namespace ifs::app
