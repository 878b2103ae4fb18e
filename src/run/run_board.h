#pragma once
// How far each search of a run has come, published from the search threads
// every few milliseconds and read by whoever shows progress.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "search/search_context.h"

namespace ifs {

struct JobCounters {
  std::atomic<std::uint64_t> candidates{0};
  std::atomic<std::uint64_t> accepted{0};
  std::atomic<std::uint64_t> iterations{0};
};

class RunBoard {
 public:
  explicit RunBoard(unsigned jobs) : jobs_(jobs) {
    for (unsigned k = 0; k < jobs; ++k) counters_.push_back(std::make_unique<JobCounters>());
  }

  JobCounters& job(unsigned k) { return *counters_[k]; }
  unsigned jobs() const { return jobs_; }

  struct Totals {
    std::uint64_t candidates = 0, accepted = 0, iterations = 0;
  };
  Totals Sum() const;

  void SetLastFind(const std::string& code);
  std::string LastFind() const;

  // The best find so far by worth (search/picture_worth.h): a find whose
  // worth is a number takes the place of one of less worth.
  struct Best {
    std::string code;  // "" while there is none
    double worth = 0;
  };
  void OfferBest(const std::string& code, double worth);
  Best BestFind() const;

 private:
  unsigned jobs_;
  std::vector<std::unique_ptr<JobCounters>> counters_;
  mutable std::mutex mutex_;
  std::string last_find_;
  Best best_;
};

// Pumped on a search's own thread: copies its counters to the board.
class CounterPublisher final : public EventSource {
 public:
  CounterPublisher(const SearchContext& ctx, JobCounters& out) : ctx_(ctx), out_(out) {}
  KeyPress Pump() override;

 private:
  const SearchContext& ctx_;
  JobCounters& out_;
};

}  // namespace ifs
