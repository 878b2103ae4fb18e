#include "search/inspection.h"

#include "drawing/captions.h"
#include "state/constants.h"
#include "steps/iteration.h"

namespace ifs {

std::string VerdictName(Inspection::Verdict verdict) {
  switch (verdict) {
    case Inspection::Verdict::kAccepted:
      return "accepted";
    case Inspection::Verdict::kEscaped:
      return "escaped";
    case Inspection::Verdict::kRejected:
      return "rejected";
    case Inspection::Verdict::kUnfinished:
      return "unfinished";
  }
  return "";
}

Inspection RunInspection(SearchState& s, Random& rng, Screen* screen, const InspectionOptions& options) {
  Inspection result;
  for (;;) {
    MapAndPlot(s, rng, screen);
    if (s.n > kSetupAt) {
      if (result.plot_xmin > result.plot_xmax) {
        result.plot_xmin = result.plot_xmax = s.x;
        result.plot_ymin = result.plot_ymax = s.y;
      }
      if (s.x < result.plot_xmin) result.plot_xmin = s.x;
      if (s.x > result.plot_xmax) result.plot_xmax = s.x;
      if (s.y < result.plot_ymin) result.plot_ymin = s.y;
      if (s.y > result.plot_ymax) result.plot_ymax = s.y;
      if (options.plotted != nullptr) {
        options.plotted->x.push_back(s.x);
        options.plotted->y.push_back(s.y);
      }
    }
    const Judgement j = EstimateAndJudge(s, rng, options.thresholds);
    result.iterations = std::uint64_t(s.n);
    const Ending ending = j.ending();
    if (ending == Ending::kAccepted && screen != nullptr) result.form = MeasureForm(s, *screen);
    if (ending == Ending::kAccepted && options.reject && result.form && !options.form_minimums.Keeps(*result.form)) {
      result.verdict = Inspection::Verdict::kRejected;
      result.reason = std::string(EndingName(Ending::kPicks));
    } else if (ending == Ending::kAccepted) {
      result.verdict = Inspection::Verdict::kAccepted;
      if (screen != nullptr) DrawResultCaption(*screen, s.code);
    } else if (ending == Ending::kDegenerate) {
      result.verdict = Inspection::Verdict::kRejected;  // with or without the test
      result.reason = std::string(j.reason());
    } else if (ending == Ending::kEscaped) {
      result.verdict = Inspection::Verdict::kEscaped;
    } else if (options.reject && ByTheTest(ending)) {
      result.verdict = Inspection::Verdict::kRejected;
      result.reason = std::string(j.reason());
    }
    const bool decided = result.verdict != Inspection::Verdict::kUnfinished;
    const bool last = options.max_iterations != 0 && result.iterations >= options.max_iterations;
    if (decided || last) break;
    Advance(s);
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
