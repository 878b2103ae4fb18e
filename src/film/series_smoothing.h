#pragma once
// Smoothing of a per-frame series (a frame's centre, its extent, its
// exposure) so that the picture never jumps from one frame to the next: a
// running median over `median` frames each side takes out spikes of a few
// frames, then a Gaussian of `sigma` frames rounds off the rest. Frames
// without a value (no attractor) take no part; each frame's value may
// carry a weight (a centre measured on a small box is surer than one on a
// box a thousand times as large). A frame with no value near it at all
// takes the straight line between the smoothed values on either side.
//
// An open series keeps its two end values exactly (the median's window
// shrinks toward the ends, and the Gaussian sees the series mirrored
// through its end point, which also keeps a steady trend steady), so a
// film's first and last frames are framed and exposed as the codes'
// posters are. A closed series wraps round.

#include <optional>
#include <vector>

namespace ifs::film {

struct Smoothing {
  int median = 0;    // frames each side of the running median (0: none)
  double sigma = 0;  // the Gaussian's standard deviation in frames (0: none)
  bool closed = false;
};

// `weights` (one a frame, above 0; empty: all 1) weigh the values in the
// Gaussian. Nothing when no frame has a value.
std::optional<std::vector<double>> SmoothSeries(const std::vector<std::optional<double>>& values, const Smoothing& how,
                                                const std::vector<double>& weights = {});

}  // namespace ifs::film
