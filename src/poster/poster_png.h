#pragma once
// The poster as a PNG, RGB or RGBA, 8 or 16 bits per sample, with text
// chunks. Rows are tone-mapped a block at a time by several threads while
// the encoder takes them in order, so the image is never held whole.

#include <atomic>
#include <filesystem>
#include <string>

#include "output/png_file.h"
#include "poster/tone_map.h"

namespace ifs {

// Written atomically: false, with the reason in `error`, and no file when
// it could not be written completely.
// Stops, leaving no file, when `cancel` is set.
bool WritePosterPng(const std::filesystem::path& path, const ToneMap& map, unsigned threads, const PngTexts& texts,
                    std::string& error, const std::atomic<bool>* cancel = nullptr);

}  // namespace ifs
