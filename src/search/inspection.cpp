#include "search/inspection.h"

#include "display/captions.h"
#include "display/plot.h"
#include "search/chaos_step.h"
#include "search/collect_bounds.h"
#include "search/constants.h"
#include "search/dimension_step.h"
#include "search/lyapunov_step.h"

namespace ifs {

std::string VerdictName(Inspection::Verdict verdict) {
  switch (verdict) {
    case Inspection::Verdict::kAccepted: return "accepted";
    case Inspection::Verdict::kEscaped: return "escaped";
    case Inspection::Verdict::kRejected: return "rejected";
    case Inspection::Verdict::kUnfinished: return "unfinished";
  }
  return "";
}

Inspection RunInspection(SearchContext& ctx, const InspectionOptions& options) {
  SearchState& s = ctx.s;
  Inspection result;
  for (;;) {
    ChaosStep(ctx);
    CollectBounds(ctx);
    if (ctx.platform.screen != nullptr) PlotStep(ctx);
    if (s.n > kSetupAt) {
      if (result.plot_xmin > result.plot_xmax) {
        result.plot_xmin = result.plot_xmax = s.x;
        result.plot_ymin = result.plot_ymax = s.y;
      }
      if (s.x < result.plot_xmin) result.plot_xmin = s.x;
      if (s.x > result.plot_xmax) result.plot_xmax = s.x;
      if (s.y < result.plot_ymin) result.plot_ymin = s.y;
      if (s.y > result.plot_ymax) result.plot_ymax = s.y;
    }
    LyapunovStep(ctx);
    DimensionStep(ctx);
    const Judgement j = JudgeIteration(s);
    result.iterations = std::uint64_t(s.n);
    if (j.accept) {
      result.verdict = Inspection::Verdict::kAccepted;
      if (ctx.platform.screen != nullptr) DrawResultCaption(ctx);
    } else if (j.escaped) {
      result.verdict = Inspection::Verdict::kEscaped;
    } else if (options.reject && j.rejected()) {
      result.verdict = Inspection::Verdict::kRejected;
      result.reason = std::string(j.reason());
    }
    const bool decided = result.verdict != Inspection::Verdict::kUnfinished;
    const bool last = options.max_iterations != 0 && result.iterations >= options.max_iterations;
    if (decided || last) break;
    s.x = s.xnew;
    s.y = s.ynew;
    s.n = s.n + 1;
  }
  result.lyapunov = s.lyap;
  result.dimension = s.dim;
  result.xmin = s.xmin;
  result.xmax = s.xmax;
  result.ymin = s.ymin;
  result.ymax = s.ymax;
  return result;
}

}  // namespace ifs
