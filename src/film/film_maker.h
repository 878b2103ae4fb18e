#pragma once
// The frame loop of a film: every frame of the survey drawn at its exposure
// and handed, in order, to the sink on a thread of its own (so the encoder
// works while the next frame is drawn); frames without an attractor are
// black. The frames are the same whatever the number of threads.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "film/film_exposure.h"
#include "film/film_survey.h"
#include "film/frame_renderer.h"
#include "film/frame_sink.h"

namespace ifs::film {

struct FilmResult {
  enum class Outcome { kDone, kCancelled, kFailed };
  Outcome outcome = Outcome::kDone;
  std::string error;  // kFailed: why
};

// `exposure` holds each frame's full count (film/film_exposure.h; zeros
// with an absolute brightness) and the pictures already drawn, which the
// film takes as they are; `chosen` the frames to draw, in order (empty:
// every frame). `progress` gets the frames drawn so far. Throws
// std::bad_alloc when a frame's cells do not fit in memory.
FilmResult MakeFilm(const FilmSurvey& survey, const FrameRenderer& renderer, Exposure exposure,
                    std::unique_ptr<FrameSink> sink, const std::atomic<bool>* cancel,
                    const std::function<void(std::uint64_t)>& progress = {},
                    const std::vector<std::uint64_t>& chosen = {});

}  // namespace ifs::film
