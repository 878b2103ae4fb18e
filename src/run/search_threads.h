#pragma once
// The searches of a run on their threads, shared out as plan/thread_shares.h
// says: side by side in the search lanes, or with the engine's steps (as
// RunSearch) one thread each.

#include <atomic>
#include <thread>
#include <vector>

#include "search/search_context.h"

namespace ifs {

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

}  // namespace ifs
