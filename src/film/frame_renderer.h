#pragma once
// One frame of a film drawn by the poster renderer: the frame's
// coefficients, framed on its (smoothed) box, its points accumulated
// (poster/render_image.h), optionally spread by the density estimate, and
// tone-mapped (poster/tone_map.h) at an exposure given from outside, so
// that a film's brightness can follow its frames smoothly instead of each
// frame's own densest cell. A frame drawn with its own densest cell as the
// full count is, pixel for pixel, `render`'s poster of the same
// coefficients with the same options.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "film/film_plan.h"
#include "film/rgb_frame.h"
#include "poster/density_estimate.h"
#include "poster/poster_palette.h"
#include "poster/render_image.h"

namespace ifs::film {

// How every frame is drawn: the poster's options.
struct FilmLook {
  std::uint32_t width = 0, height = 0;  // pixels
  int supersample = 1;                  // cells per pixel along each side
  std::uint64_t points = 0;             // per frame
  std::uint64_t seed = 1;
  PosterPalette palette;
  bool map_colouring = true;
  double colour_speed = 0.5;
  double gamma = 2.2;
  double vibrancy = 1;
  double brightness = 0;   // 0: relative to a full count; otherwise the absolute scale
  double estimator = 0;    // kernel radius in pixels, 0: off
  std::array<double, 3> background{0, 0, 0};
};

// A frame's cells, ready to be tone-mapped.
struct DrawnFrame {
  RenderedImage image;                        // its cells (none once estimated)
  std::unique_ptr<DensityEstimate> estimate;  // with an estimator
  double max_count = 0;                       // the densest cell's count
};

class FrameRenderer {
 public:
  FrameRenderer(const FilmLook& look, unsigned jobs, const std::atomic<bool>* cancel)
      : look_(look), jobs_(jobs), cancel_(cancel) {}

  // The cells of a frame that has an attractor, from the look's points or
  // from `points`; nothing when cancelled. Throws std::bad_alloc when they
  // do not fit in memory.
  std::optional<DrawnFrame> Draw(const FramePlan& frame, std::uint64_t points = 0) const;
  // The picture at `full_count` (0: the frame's densest cell; unused with
  // an absolute brightness); false when cancelled.
  bool Tone(const DrawnFrame& drawn, double full_count, RgbFrame& picture) const;

  const FilmLook& look() const { return look_; }

 private:
  FilmLook look_;
  unsigned jobs_;
  const std::atomic<bool>* cancel_;
};

}  // namespace ifs::film
