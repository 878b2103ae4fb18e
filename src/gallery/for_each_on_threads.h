#pragma once
// A loop over the indices of a job shared out among threads.

#include <cstddef>
#include <functional>

namespace ifs {

// Runs task(k) for k in 0..count-1 on up to `threads` threads (the
// caller's among them), each taking the next index as it comes free.
void ForEachOnThreads(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task);

}  // namespace ifs
