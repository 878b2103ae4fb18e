#include "search/render_measure.h"

#include "search/chaos_step.h"
#include "search/collect_bounds.h"
#include "search/constants.h"
#include "search/dimension_step.h"
#include "search/judgement.h"
#include "search/lyapunov_step.h"
#include "search/new_candidate.h"
#include "search/search_context.h"

namespace ifs {

OrbitMeasurement MeasureOrbit(const std::array<double, 13>& coef, const Random& rng) {
  OrbitMeasurement m;
  SearchContext ctx(Platform{});
  ctx.rng = rng;
  SearchState& s = ctx.s;
  StartCandidate(ctx, coef);
  for (;;) {
    ChaosStep(ctx);
    CollectBounds(ctx);
    if (s.n > kSetupAt) {
      if (m.xmin > m.xmax) {
        m.xmin = m.xmax = s.x;
        m.ymin = m.ymax = s.y;
      }
      if (s.x < m.xmin) m.xmin = s.x;
      if (s.x > m.xmax) m.xmax = s.x;
      if (s.y < m.ymin) m.ymin = s.y;
      if (s.y > m.ymax) m.ymax = s.y;
    }
    LyapunovStep(ctx);
    DimensionStep(ctx);
    ++m.iterations;
    const Judgement j = JudgeIteration(s);
    if (j.rejected() && m.rejected_at == 0) {
      m.rejected_at = m.iterations;
      m.rejected_for = std::string(j.reason());
    }
    if (j.accept) break;  // accepted even if this very point escapes
    if (j.escaped) {
      m.escaped = true;
      break;
    }
    s.x = s.xnew;
    s.y = s.ynew;
    s.n = s.n + 1;
  }
  m.lyap = s.lyap;
  m.dim = s.dim;
  return m;
}

}  // namespace ifs
