#pragma once
// A film as an MP4 file through FFmpeg's libraries: H.264 by libx264, 4:2:0
// chroma (yuv420p), BT.709 colours in the video range, its index at the
// front of the file (faststart), so browsers and common players play it
// from the first byte. The encoder runs on one thread of its own with
// fixed settings, so the same pictures give the same file.
//
// The file is written under a temporary name in the same folder
// (output/atomic_file.h) and renamed when complete; a failure (a full
// disk) or a cancel leaves nothing.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "film/frame_sink.h"

namespace ifs::film {

struct VideoSettings {
  std::uint32_t width = 0, height = 0;  // even
  unsigned fps = 30;
  int crf = 18;  // libx264's constant quality
  // libx264's preset and reference frames: at this quality "fast" with
  // one reference frame is within a tenth of a decibel of "medium" and no
  // larger, in a third less time.
  const char* preset = "fast";
  int references = 1;
  std::string title;    // the file's title tag
  std::string comment;  // and its comment tag
  // When set, writing stops at once (the index moved to the front of a
  // large file included) and the file is discarded.
  const std::atomic<bool>* cancel = nullptr;
};

// Whether the encoder takes frames of `width` x `height` (even): false,
// with the reason for the user (the largest even height it takes at that
// width), when FFmpeg's libraries would refuse them.
bool VideoTakesSize(std::uint32_t width, std::uint32_t height, std::string& why);

// Nothing, with the reason in `error`, when the encoder or the file could
// not be set up.
std::unique_ptr<FrameSink> OpenVideo(const std::filesystem::path& path, const VideoSettings& settings,
                                     std::string& error);

}  // namespace ifs::film
