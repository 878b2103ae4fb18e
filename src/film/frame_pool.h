#pragma once
// Work shared out frame by frame among threads, for the passes over a
// film's frames whose results do not depend on the order.

#include <atomic>
#include <cstdint>
#include <functional>

namespace ifs::film {

// Runs `work(i)` for every i in [0, count) on `threads` threads, each i once,
// in any order, and stops handing out work once `cancel` is set. The
// calling thread waits, calling `progress` now and then with the number
// done (and once at the end). An exception in `work` stops the rest and is
// thrown again here.
void ForEachFrame(std::uint64_t count, unsigned threads, const std::atomic<bool>* cancel,
                  const std::function<void(std::uint64_t)>& work,
                  const std::function<void(std::uint64_t)>& progress = {});

}  // namespace ifs::film
