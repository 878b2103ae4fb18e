#pragma once
// The search lanes' kernel: up to eight searches, each its own
// SearchContext, iterated side by side in the vector registers with the
// exact core of the steps (steps/exact/): every point, colour, pixel, sum,
// count and verdict is the one the engine's steps give that context.
//
// A lane runs its context's current candidate on from the context's state
// record; meanwhile its state lives in the lanes, and it goes back into
// the record whenever the engine's own code takes over: for an iteration
// the vector path leaves to Iterate (the set-ups of iterations 200 and
// 1000, the end of a candidate, a value it cannot settle, an orbit near
// the escape limit), for the end of the search, or when asked (Sync).
// x86-64 with AVX2 and FMA only (exact::KernelAvailable).

#include <memory>

#include "search/search_context.h"

namespace ifs {

constexpr int kSearchLanes = 8;

// For tests: the lanes whose values the vector path refuses in a step, as
// if its bounds could not settle them, so that every way back to the
// engine is taken.
struct LaneRefusals {
  int orbit = 0;      // the orbit step's values: the engine's expressions work them out
  int lyapunov = 0;   // the Lyapunov sum: logl and the engine's expression
  int iteration = 0;  // the whole iteration: Iterate
};

class LaneFaults {
 public:
  virtual ~LaneFaults() = default;
  virtual LaneRefusals Next() = 0;  // asked once per step
};

struct KernelLanes;  // the lanes' state, laid out for the vector registers

class LaneKernel {
 public:
  explicit LaneKernel(LaneFaults* faults = nullptr);
  ~LaneKernel();
  LaneKernel(const LaneKernel&) = delete;
  LaneKernel& operator=(const LaneKernel&) = delete;

  // Lane l, free, runs ctx's current candidate (STATE_ITERATE) on from
  // ctx.s and ctx.rng.
  void Attach(int l, SearchContext& ctx);
  // ctx.s and ctx.rng of lane l as the engine's steps would have left them.
  void Sync(int l);
  // Lane l's record brought up to date, and the lane freed.
  void Detach(int l);
  int attached() const;  // bit l: lane l is attached

  // One iteration of every attached lane. Returns the lanes whose state
  // word left STATE_ITERATE in it (a candidate ended, or the search is to
  // quit): they are free again, their records up to date, ready for the
  // driver's Dispatch.
  int Step();

  // Iterations each lane left to the engine's code so far.
  std::uint64_t engine_iterations(int l) const;

 private:
  std::unique_ptr<KernelLanes> lanes_;
  LaneFaults* faults_;
};

}  // namespace ifs
