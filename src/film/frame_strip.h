#pragma once
// A few frames of a film side by side in one PNG file, left to right: a
// look at a film before it is made, or a film's picture in a page. The
// strip is written whole under a temporary name and renamed once every
// frame is in (output/png_file.h).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "film/frame_sink.h"
#include "output/png_file.h"

namespace ifs::film {

// `count` (at least 2) frames of a film of `frames`, evenly spaced from the
// first to the last.
std::vector<std::uint64_t> StripFrames(std::uint64_t frames, std::uint64_t count);

// Takes `count` frames of `width` x `height` and writes them to `path`.
std::unique_ptr<FrameSink> OpenFrameStrip(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                                          std::uint64_t count, const PngTexts& texts);

}  // namespace ifs::film
