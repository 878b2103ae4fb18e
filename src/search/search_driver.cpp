#include "search/search_driver.h"

#include <cmath>

#include "drawing/palette.h"
#include "platform/clock.h"
#include "search/driver_checks.h"
#include "steps/iteration.h"
#include "steps/new_candidate.h"

namespace ifs {
namespace {

// Iterations the finished (or abandoned) candidate ran: n counts one past.
void CountIterations(SearchContext& ctx) {
  if (ctx.s.n >= 1) ctx.stats.iterations += std::uint64_t(ctx.s.n) - 1;
}

void StartNewCandidate(SearchContext& ctx) {
  NewCandidate(ctx.s, ctx.rng);
  ++ctx.stats.candidates;
}

}  // namespace

void Iterate(SearchContext& ctx) {
  MapAndPlot(ctx.s, ctx.rng, &ctx.platform.screen);
  CheckStep(ctx);
}

std::optional<int> StartSearch(SearchContext& ctx) {
  SearchState& s = ctx.s;
  Screen& screen = ctx.platform.screen;
  Console& console = ctx.platform.console;

  s.oldmode = screen.GetVideoMode();
  const bool found = screen.DetectSvga() != 0;
  console.Clear();  // the detection set the text mode again
  if (!found) {
    console.Print(kNoAdapterMessage);
    return kExitNoAdapter;
  }
  s.palette = BuildPalette();
  ctx.seed = ctx.options.seed ? *ctx.options.seed : std::uint64_t(SecondsSinceMidnight());
  ctx.rng = Random::ForStream(ctx.seed, ctx.options.stream);
  if (ctx.listener != nullptr) ctx.listener->OnStart(ctx);

  StartNewCandidate(ctx);
  return std::nullopt;
}

bool Dispatch(SearchContext& ctx) {
  if (ctx.s.state == STATE_ITERATE) return true;
  if (ctx.s.state == STATE_NEW) {
    CountIterations(ctx);
    StartNewCandidate(ctx);
    return true;
  }
  return false;
}

int EndSearch(SearchContext& ctx) {
  CountIterations(ctx);
  ctx.platform.screen.SetVideoMode(ctx.s.oldmode);
  ctx.platform.console.Clear();
  return 0;
}

int RunSearch(SearchContext& ctx) {
  if (const std::optional<int> rc = StartSearch(ctx)) return *rc;
  do {
    Iterate(ctx);
  } while (Dispatch(ctx));
  return EndSearch(ctx);
}

}  // namespace ifs
