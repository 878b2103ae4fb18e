#pragma once
// What the search itself would make of one code: its steps run from the
// standard start, in the driver's order (ChaosStep, CollectBounds, the
// point, LyapunovStep, DimensionStep, the judgement), until the candidate
// would be accepted (iteration 201001) or escapes. The poster reports these
// estimates and frames its picture on the box of the points the search
// would have plotted (iterations 1001 on), or on the box of a share of
// them.

#include <array>
#include <cstdint>
#include <optional>

#include "poster/render_chain.h"
#include "poster/render_frame.h"
#include "search/form_measures.h"
#include "state/random.h"

namespace ifs {

struct OrbitMeasurement {
  double lyap = 0;               // Lyapunov exponent estimate, bits per iteration
  double dim = 0;                // correlation dimension estimate
  std::uint64_t iterations = 0;  // iterations run: 201001, or fewer after an escape
  bool escaped = false;
  // Box of the plotted points (iterations 1001 on); empty (min > max) when
  // there is none.
  double xmin = 1, xmax = -1, ymin = 1, ymax = -1;
  // The measures of its form, as the search would make them at its
  // acceptance (nothing when it is not accepted).
  std::optional<FormMeasures> form;
  // The box of `frame_share` of the plotted points (the box above for a
  // share of 1; all zero when there are none): what a poster is framed on.
  OrbitBox frame;
};

// The candidate is drawn on a screen of its own, as the search draws it, for
// the measures of its form. `coef` holds coef[1..12]; `rng` is the stream the search would draw from;
// `frame_share` in (0, 1]; `p1` map 1's probability, the code's own unless
// given (poster/render_chain.h).
OrbitMeasurement MeasureOrbit(const std::array<double, 13>& coef, const Random& rng,
                              double frame_share = kDefaultFrameShare, double p1 = kProbabilityOfDeterminants);

}  // namespace ifs
