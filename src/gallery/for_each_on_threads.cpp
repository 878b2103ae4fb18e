#include "gallery/for_each_on_threads.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace ifs {

void ForEachOnThreads(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t k = next++; k < count; k = next++) task(k);
  };
  std::vector<std::thread> pool;
  const unsigned n = unsigned(std::min<std::size_t>(std::max(1u, threads), count));
  for (unsigned t = 1; t < n; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
}

}  // namespace ifs
