#pragma once
// A film as a folder of PNG files, one a frame, numbered from 0 with at
// least five digits: frame-00000.png, frame-00001.png, ... Each file is
// written whole under a temporary name and renamed (output/png_file.h), so
// a film stopped half way leaves only complete frames.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "film/frame_sink.h"
#include "output/png_file.h"

namespace ifs::film {

// The name of frame `frame` of a film of `frames`.
std::string FrameFileName(std::uint64_t frame, std::uint64_t frames);

// Into the existing folder `folder`; every file carries `texts` and its
// frame number.
std::unique_ptr<FrameSink> OpenPngFrames(const std::filesystem::path& folder, std::uint64_t frames,
                                         const PngTexts& texts);

}  // namespace ifs::film
