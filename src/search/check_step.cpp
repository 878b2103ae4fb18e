#include "search/check_step.h"

#include "output/accept.h"
#include "search/dimension_step.h"
#include "search/judgement.h"
#include "search/lyapunov_step.h"

namespace ifs {
namespace {

void CountEnd(SearchStats& stats, const Judgement& j) {
  if (j.accept) return;
  if (j.escaped) {
    ++stats.escaped;
  } else if (j.thin && j.stable) {
    ++stats.rejected_both;
  } else if (j.thin) {
    ++stats.rejected_dimension;
  } else if (j.stable) {
    ++stats.rejected_lyapunov;
  }
}

}  // namespace

void CheckStep(SearchContext& ctx) {
  SearchState& s = ctx.s;
  LyapunovStep(ctx);
  DimensionStep(ctx);

  // The stores below are made in this order; the last one made wins.
  const Judgement j = JudgeIteration(s);
  if (j.accept) {
    AcceptAttractor(ctx);
    s.state = STATE_NEW;
  }
  if (j.escaped) s.state = STATE_NEW;
  if (j.rejected()) s.state = STATE_NEW;
  if (j.ends()) CountEnd(ctx.stats, j);

  if (!ctx.platform.keyboard->PollKey().empty() || ctx.stop) s.state = STATE_QUIT;

  s.x = s.xnew;
  s.y = s.ynew;
  s.n = s.n + 1;
}

}  // namespace ifs
