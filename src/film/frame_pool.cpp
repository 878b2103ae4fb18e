#include "film/frame_pool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace ifs::film {

void ForEachFrame(std::uint64_t count, unsigned asked_threads, const std::atomic<bool>* cancel,
                  const std::function<void(std::uint64_t)>& work, const std::function<void(std::uint64_t)>& progress) {
  const unsigned threads = unsigned(std::clamp<std::uint64_t>(asked_threads, 1, std::max<std::uint64_t>(1, count)));
  std::atomic<std::uint64_t> next{0}, done{0};
  std::mutex lock;
  std::condition_variable finished;
  unsigned running = threads;
  std::exception_ptr failure;
  auto run = [&] {
    try {
      for (std::uint64_t i; (i = next.fetch_add(1)) < count;) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) break;
        work(i);
        done.fetch_add(1);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> hold(lock);
      if (!failure) failure = std::current_exception();
      next.store(count);
    }
    const std::lock_guard<std::mutex> hold(lock);
    if (--running == 0) finished.notify_all();
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(run);
  {
    std::unique_lock<std::mutex> wait(lock);
    while (running > 0) {
      if (progress) {
        wait.unlock();
        progress(done.load());
        wait.lock();
      }
      finished.wait_for(wait, std::chrono::milliseconds(100), [&] { return running == 0; });
    }
  }
  for (auto& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
  if (progress) progress(done.load());
}

}  // namespace ifs::film
