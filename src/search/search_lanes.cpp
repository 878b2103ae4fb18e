#include "search/search_lanes.h"

#include <memory>
#include <vector>

#include "search/search_driver.h"
#include "steps/exact/available.h"
#include "steps/exact/lane_mask.h"

namespace ifs {
namespace {

// One iteration of each search in turn, by the engine's steps.
void TakeTurns(std::vector<SearchContext*> running) {
  while (!running.empty()) {
    for (std::size_t k = 0; k < running.size();) {
      SearchContext& ctx = *running[k];
      Iterate(ctx);
      if (Dispatch(ctx)) {
        ++k;
      } else {
        EndSearch(ctx);
        running.erase(running.begin() + std::ptrdiff_t(k));
      }
    }
  }
}

// The kernels of one thread and the searches in their lanes.
class LaneGroups {
 public:
  LaneGroups(const std::vector<SearchContext*>& running, LaneFaults* faults) {
    for (std::size_t k = 0; k < running.size(); ++k) {
      if (k % kSearchLanes == 0) groups_.push_back({std::make_unique<LaneKernel>(faults), {}});
      Group& g = groups_.back();
      const int l = int(k % kSearchLanes);
      g.ctx[l] = running[k];
      g.kernel->Attach(l, *running[k]);
    }
    live_ = running.size();
  }

  void Run() {
    while (live_ > 0) {
      if (live_ == 1) return FinishLast();
      for (std::size_t k = 0; k < groups_.size(); ++k) {
        exact::ForEachLane(groups_[k].kernel->Step(), [&](int l) { Next(k, l); });
      }
      while (!groups_.empty() && groups_.back().kernel->attached() == 0) groups_.pop_back();
    }
  }

 private:
  struct Group {
    std::unique_ptr<LaneKernel> kernel;
    SearchContext* ctx[kSearchLanes] = {};
  };

  // After lane l's search left STATE_ITERATE: its next candidate in the
  // same lane, or its end, the lane then taken by a search from the last
  // group, so that every group but the last stays full.
  void Next(std::size_t k, int l) {
    Group& g = groups_[k];
    SearchContext& ctx = *g.ctx[l];
    if (Dispatch(ctx)) {
      g.kernel->Attach(l, ctx);
      return;
    }
    EndSearch(ctx);
    g.ctx[l] = nullptr;
    --live_;
    Group& last = groups_.back();
    if (&last != &g) {
      if (const int bits = last.kernel->attached(); bits != 0) {
        const int from = 31 - __builtin_clz(unsigned(bits));
        last.kernel->Detach(from);
        g.ctx[l] = last.ctx[from];
        last.ctx[from] = nullptr;
        g.kernel->Attach(l, *g.ctx[l]);
      }
    }
  }

  // One search left: the engine's steps, cheaper than a kernel of one lane.
  void FinishLast() {
    for (Group& g : groups_) {
      for (int l = 0; l < kSearchLanes; ++l) {
        if (g.ctx[l] == nullptr) continue;
        SearchContext& ctx = *g.ctx[l];
        g.kernel->Detach(l);
        do {
          Iterate(ctx);
        } while (Dispatch(ctx));
        EndSearch(ctx);
      }
    }
    live_ = 0;
  }

  std::vector<Group> groups_;
  std::size_t live_ = 0;
};

}  // namespace

bool SearchLanesAvailable() { return IFS_VECTOR_KERNEL && exact::KernelAvailable(); }

int RunSearchLanes(std::span<SearchContext* const> contexts, const LaneOptions& options) {
  int rc = 0;
  std::vector<SearchContext*> running;
  for (SearchContext* ctx : contexts) {
    if (const std::optional<int> end = StartSearch(*ctx)) {
      if (rc == 0) rc = *end;
      continue;
    }
    running.push_back(ctx);
  }
#if IFS_VECTOR_KERNEL
  if (!options.engine && SearchLanesAvailable()) {
    LaneGroups(running, options.faults).Run();
    return rc;
  }
#endif
  TakeTurns(std::move(running));
  return rc;
}

}  // namespace ifs
