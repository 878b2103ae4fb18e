#include "plan/thread_shares.h"

#include <algorithm>

#include "search/lane_kernel.h"

namespace ifs {

unsigned FastestJobs(unsigned cores, bool lanes) { return lanes ? cores * unsigned(kSearchLanes) : cores; }

std::vector<unsigned> ThreadShares(unsigned searches, unsigned cores, bool lanes) {
  if (searches == 0) return {};
  unsigned threads = searches;
  if (lanes) {
    const unsigned lanes_per_thread = unsigned(kSearchLanes);
    threads = std::max(std::min(searches, cores), (searches + lanes_per_thread - 1) / lanes_per_thread);
  }
  std::vector<unsigned> shares(threads, searches / threads);
  for (unsigned t = 0; t < searches % threads; ++t) ++shares[t];
  return shares;
}

}  // namespace ifs
