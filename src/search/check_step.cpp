#include "search/check_step.h"

#include <cmath>

#include "output/accept.h"
#include "search/constants.h"
#include "search/dimension_step.h"
#include "search/lyapunov_step.h"

namespace ifs {

void CheckStep(SearchContext& ctx) {
  SearchState& s = ctx.s;
  LyapunovStep(ctx);
  DimensionStep(ctx);

  bool accepted = false;
  if (s.n > ACCEPT_AFTER) {
    AcceptAttractor(ctx);
    s.state = STATE_NEW;
    accepted = true;
  }
  const bool escaped = std::fabs(static_cast<long double>(s.xnew)) + std::fabs(s.ynew) > ESCAPE_LIMIT;
  if (escaped) s.state = STATE_NEW;
  if (s.n > TEST_FROM) {
    // Both truth values are always worked out, then combined.
    const bool thin = s.dim < DIM_MIN;
    const bool stable = s.lyap > LYAP_MAX;
    if (thin | stable) {
      s.state = STATE_NEW;
      if (!accepted && !escaped) {
        SearchStats& st = ctx.stats;
        (thin && stable ? st.rejected_both : thin ? st.rejected_dimension : st.rejected_lyapunov)++;
      }
    }
  }
  if (escaped && !accepted) ++ctx.stats.escaped;

  if (!ctx.platform.keyboard->PollKey().empty() || ctx.stop) s.state = STATE_QUIT;

  s.x = s.xnew;
  s.y = s.ynew;
  s.n = s.n + 1;
}

}  // namespace ifs
