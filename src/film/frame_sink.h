#pragma once
// Where a film's pictures go, one after the other: a video file or a
// folder of numbered PNG files. Nothing is left under a final name that is
// not complete.

#include <atomic>
#include <string>

#include "film/rgb_frame.h"

namespace ifs::film {

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // The next picture; false (see error()) when it could not be taken.
  virtual bool Add(const RgbFrame& frame) = 0;
  // Completes what was written: false on a failure, or when `cancel` was
  // set first (then nothing unfinished is left behind).
  virtual bool Finish(const std::atomic<bool>* cancel) = 0;
  virtual const std::string& error() const = 0;
};

}  // namespace ifs::film
