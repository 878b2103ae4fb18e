#include "poster/render_measure.h"

#include "search/inspection.h"
#include "steps/new_candidate.h"

namespace ifs {

OrbitMeasurement MeasureOrbit(const std::array<double, 13>& coef, const Random& rng) {
  // The candidate run as inspect runs it, without the rejection tests and
  // without a screen: until accepted (iteration 201001) or escaped.
  Random stream = rng;
  SearchState s;
  StartCandidate(s, coef);
  InspectionOptions options;
  options.reject = false;
  const Inspection r = RunInspection(s, stream, nullptr, options);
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
