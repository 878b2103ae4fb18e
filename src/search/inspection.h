#pragma once
// One system, given by its code, run from the standard start exactly as the
// search runs a candidate (the first of a run: dim starts at 0), with or
// without the rejection tests, and what became of it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "search/form_measures.h"
#include "state/random.h"
#include "state/search_state.h"
#include "steps/judgement.h"

namespace ifs {

// The points the search plots (iterations 1001 on), in the order plotted.
struct PlottedPoints {
  std::vector<double> x, y;
};

struct InspectionOptions {
  bool reject = true;                // apply the dimension and Lyapunov test
  Thresholds thresholds;             // with these bounds
  std::uint64_t max_iterations = 0;  // 0: until accepted (or ended)
  PlottedPoints* plotted = nullptr;  // when set, gets the plotted points
  // With the test, on a screen: a find short of these measures of form is
  // turned away at its acceptance (reason "picks"), as the search turns it.
  FormMinimums form_minimums;
};

struct Inspection {
  enum class Verdict { kAccepted, kEscaped, kRejected, kUnfinished };
  Verdict verdict = Verdict::kUnfinished;
  std::string reason;            // for kRejected: "dimension", "lyapunov", "both", "picks" or "degenerate"
  std::uint64_t iterations = 0;  // the iteration in which it was decided (or the last run)
  double lyapunov = 0;
  double dimension = 0;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;  // the box of iterations 100..1000
  // Box of the points the search plots (iterations 1001 on); empty
  // (min > max) when there are none.
  double plot_xmin = 1, plot_xmax = -1, plot_ymin = 1, plot_ymax = -1;
  // Due for acceptance on a screen: the find's form, measured as the search
  // measures it at its acceptance (also when the picks turn it away).
  std::optional<FormMeasures> form;
};

std::string VerdictName(Inspection::Verdict verdict);

// Runs the candidate in `s` (set up by StartCandidate) on the stream `rng`,
// drawing on `screen`; the image is left on the screen, with the result
// caption when it was accepted. Nothing is saved. Without a screen nothing
// is drawn and the orbit, the estimates and the verdict are the same.
Inspection RunInspection(SearchState& s, Random& rng, Screen* screen, const InspectionOptions& options);

}  // namespace ifs
