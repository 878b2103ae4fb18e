#pragma once
// What a film will show, worked out before a frame is drawn: each frame's
// coefficients on the path, whether its system has an attractor (the
// search's own measurement: 201001 iterations from the standard start on
// the seed's first stream, as render measures a poster's code), and the
// box its picture is framed on. A film needs no more of the measurement
// than that, which eight frames at a time give (film/orbit_framing.h:
// the same orbit, without the estimates); the flame editors' genomes also
// carry each frame's Lyapunov exponent and dimension, measured whole.
//
// A poster is framed on the box of the bulk of its orbit's points
// (poster/render_frame.h, render's --frame); a film frames each frame the
// same way and then smooths the boxes across the
// frames (film/series_smoothing.h: the centre and the logarithm of each
// extent), so the view follows the attractor without a jump, and the first
// and last frames keep their own boxes, as `render` of their codes frames
// them. Frames without an attractor are black; the view passes over them
// along the straight line between the frames on either side.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "film/film_path.h"
#include "film/series_smoothing.h"
#include "poster/render_frame.h"

namespace ifs::film {

// How much the per-frame series are smoothed, in seconds (the median's
// reach each side, the Gaussian's standard deviation).
constexpr double kSmoothingSeconds = 0.25;
Smoothing SmoothingFor(unsigned fps, bool closed);

// Why a frame has no attractor.
enum class NoAttractor {
  kEscapes,  // the orbit escapes
  kFlat,     // both maps are flat (no determinant to choose a map by)
};

// "the orbit escapes", "both maps are flat".
const char* NoAttractorText(NoAttractor why);

// A frame's estimates, as render reports them for a code.
struct FrameEstimates {
  double lyap = 0;  // Lyapunov exponent, bits per iteration
  double dim = 0;   // correlation dimension
};

struct FrameSurvey {
  Coefficients coef{};
  double p1 = 0.5;                          // map 1's probability (film/film_path.h)
  std::array<double, 2> colour_ends{0, 1};  // and each map's end of the colour coordinate
  std::optional<OrbitBox> framed;           // the box of the share of its orbit's points; none: no attractor
  NoAttractor why = NoAttractor::kEscapes;  // and why not
  std::optional<FrameEstimates> estimates;  // with SurveySettings::estimates, for a frame with an attractor
  OrbitBox box;                             // the smoothed box the frame is drawn on
  bool attractor() const { return framed.has_value(); }
};

// A run of frames without an attractor for the same reason, first to last.
struct FrameSpan {
  std::uint64_t first = 0, last = 0;
  NoAttractor why = NoAttractor::kEscapes;
};

struct FilmSurvey {
  std::vector<FrameSurvey> frames;
  std::vector<FrameSpan> escapes;
  bool cancelled = false;
  // Frames with an attractor, and frames whose orbit escapes.
  std::uint64_t drawn() const;
  std::uint64_t escaping() const;
};

// Where the frames are measured and how they are framed.
struct SurveySettings {
  unsigned fps = 30;
  std::uint64_t seed = 1;
  double frame_share = kDefaultFrameShare;  // of the plotted points, as render's --frame
  unsigned threads = 1;                     // the survey does not depend on them
  bool estimates = false;                   // each frame's estimates too
};

// Surveys `frames` frames of `path`. `progress` (from the calling thread, now
// and then) gets the frames measured so far; `cancel` stops the measuring.
FilmSurvey SurveyFilm(const FilmPath& path, std::uint64_t frames, const SurveySettings& settings,
                      const std::atomic<bool>* cancel = nullptr,
                      const std::function<void(std::uint64_t)>& progress = {});

}  // namespace ifs::film
