#include "run/search_threads.h"

#include <algorithm>
#include <span>

#include "plan/thread_shares.h"
#include "search/search_driver.h"
#include "search/search_lanes.h"

namespace ifs {

SearchThreads::SearchThreads(const std::vector<SearchContext*>& contexts, unsigned cores, bool lanes) {
  const std::vector<unsigned> shares = ThreadShares(unsigned(contexts.size()), cores, lanes);
  status_.assign(shares.size(), 0);
  running_ = unsigned(shares.size());
  std::size_t first = 0;
  for (std::size_t t = 0; t < shares.size(); ++t) {
    const std::span<SearchContext* const> mine(contexts.data() + first, shares[t]);
    first += shares[t];
    threads_.emplace_back([this, mine, t, lanes] {
      status_[t] = lanes ? RunSearchLanes(mine) : RunSearch(*mine.front());
      running_.fetch_sub(1);
    });
  }
}

SearchThreads::~SearchThreads() { Join(); }

int SearchThreads::Join() {
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
  for (int rc : status_) {
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace ifs
