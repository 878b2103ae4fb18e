#include "poster/render_measure.h"

#include "drawing/palette.h"
#include "search/inspection.h"
#include "state/constants.h"
#include "steps/new_candidate.h"

namespace ifs {

OrbitMeasurement MeasureOrbit(const std::array<double, 13>& coef, const Random& rng, double frame_share, double p1) {
  // The candidate run as inspect runs it, without the rejection tests:
  // until accepted (iteration 201001) or escaped.
  Random stream = rng;
  SearchState s;
  s.palette = BuildPalette();
  StartSystem(s, coef, p1);
  Screen screen;
  InspectionOptions options;
  options.reject = false;
  PlottedPoints plotted;
  plotted.x.reserve(std::size_t(ACCEPT_AFTER - kSetupAt) + 1);
  plotted.y.reserve(std::size_t(ACCEPT_AFTER - kSetupAt) + 1);
  options.plotted = &plotted;
  const Inspection r = RunInspection(s, stream, &screen, options);
  OrbitMeasurement m;
  m.lyap = r.lyapunov;
  m.dim = r.dimension;
  m.iterations = r.iterations;
  m.escaped = r.verdict == Inspection::Verdict::kEscaped;
  m.xmin = r.plot_xmin;
  m.xmax = r.plot_xmax;
  m.ymin = r.plot_ymin;
  m.ymax = r.plot_ymax;
  m.form = r.form;
  m.frame = TrimmedBoxes(plotted.x, plotted.y, frame_share).Box(frame_share);
  return m;
}

}  // namespace ifs
