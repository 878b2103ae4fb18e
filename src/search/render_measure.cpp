#include "search/render_measure.h"

#include "search/inspection.h"
#include "search/new_candidate.h"
#include "search/search_context.h"

namespace ifs {

OrbitMeasurement MeasureOrbit(const std::array<double, 13>& coef, const Random& rng) {
  // The candidate run as inspect runs it, without the rejection tests and
  // without a screen: until accepted (iteration 201001) or escaped.
  SearchContext ctx(Platform{});
  ctx.rng = rng;
  StartCandidate(ctx, coef);
  InspectionOptions options;
  options.reject = false;
  const Inspection r = RunInspection(ctx, options);
  OrbitMeasurement m;
  m.lyap = r.lyapunov;
  m.dim = r.dimension;
  m.iterations = r.iterations;
  m.escaped = r.verdict == Inspection::Verdict::kEscaped;
  m.xmin = r.plot_xmin;
  m.xmax = r.plot_xmax;
  m.ymin = r.plot_ymin;
  m.ymax = r.plot_ymax;
  return m;
}

}  // namespace ifs
