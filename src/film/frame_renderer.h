#pragma once
// One frame of a film drawn as render draws a poster, from the film's
// look by the same code (poster/picture_look.h): the frame's coefficients
// framed on its (smoothed) box, its cells drawn, and tone-mapped at an
// exposure given from outside, so that a film's brightness can follow its
// frames smoothly instead of each frame's own densest cell. A frame drawn
// with its own densest cell as the full count is, pixel for pixel,
// `render`'s poster of the same coefficients with the same options.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "film/film_survey.h"
#include "film/rgb_frame.h"
#include "poster/drawn_cells.h"
#include "poster/picture_look.h"

namespace ifs::film {

class FrameRenderer {
 public:
  FrameRenderer(const PictureLook& look, unsigned threads, const std::atomic<bool>* cancel)
      : look_(look), how_{.threads = threads, .cancel = cancel} {}

  // The cells of a frame that has an attractor, from the look's points or
  // from `points`; nothing when cancelled. Throws std::bad_alloc when they
  // do not fit in memory.
  std::optional<DrawnCells> Draw(const FrameSurvey& frame, std::uint64_t points = 0) const;
  // The exposure a frame drawn with `drawn` and scaled up by `scale`
  // (its points over the points drawn) would have on its own, as a poster.
  double OwnExposure(const DrawnCells& drawn, double scale = 1) const { return ExposureOf(look_, drawn, scale); }
  // The picture at `full_count` (0: the frame's densest cell; unused with
  // an absolute brightness); false when cancelled.
  bool Tone(const DrawnCells& drawn, double full_count, RgbFrame& picture) const;

  const PictureLook& look() const { return look_; }

 private:
  PictureLook look_;
  DrawSettings how_;
};

}  // namespace ifs::film
