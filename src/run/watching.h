#pragma once
// Ways to watch a search at human speed, both off by default: a cap on the
// iterations per second (attractors grow visibly) and a pause on every find.

#include <vector>

#include "platform/keyboard.h"
#include "search/search_context.h"

namespace ifs {

// Holds the search back to `per_second` iterations a second, pumping the
// other sources while it waits so that the window stays alive and a key
// still ends the search at once.
class RateCap final : public EventSource {
 public:
  RateCap(const SearchContext& ctx, double per_second, std::vector<EventSource*> others);
  KeyPress Pump() override;

 private:
  const SearchContext& ctx_;
  double per_second_;
  std::vector<EventSource*> others_;
  double start_ = -1;
  std::uint64_t start_iterations_ = 0;
};

// Waits `seconds` while pumping `sources`; true when one of them gave a key.
bool PauseWatching(double seconds, const std::vector<EventSource*>& sources);

}  // namespace ifs
