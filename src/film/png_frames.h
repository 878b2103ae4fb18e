#pragma once
// A film as a folder of PNG files, one a frame, numbered from 0 with at
// least five digits: frame-00000.png, frame-00001.png, ...
//
// A frames folder is one film's. A film goes into an empty folder, or one
// that holds another film's frames (files of those names that this
// program's film wrote), which it then replaces whole: the new frames are
// written into a hidden folder inside it (named as the program's
// temporaries are, output/temporary_names.h) and only once every one is
// written are they moved into place and the old film's other frames
// removed. A film stopped or failed on the way leaves the old film as it
// was and takes its hidden folder with it; one killed outright leaves the
// hidden folder, which the next film into the folder clears away. A folder
// holding anything else is refused.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "film/frame_sink.h"
#include "output/png_file.h"

namespace ifs::film {

// The Software text of every frame a film writes.
constexpr const char* kFilmSoftware = "ifs-search film";

// The name of frame `frame` of a film of `frames`.
std::string FrameFileName(std::uint64_t frame, std::uint64_t frames);

// Whether `folder` (existing) may take a film's frames: false, with the
// reason for the user, when it holds anything but another film's frames
// and this program's temporaries, or when another film is being written
// into it now. The temporaries of films killed on the way are removed
// (`cleared` says how many).
bool FramesFolderTakesFilm(const std::filesystem::path& folder, std::string& why, std::size_t& cleared);

// Into `folder`, which FramesFolderTakesFilm accepted; every file carries
// `texts` and its frame number, and the frames in `own` theirs as well (a
// frame on a code: its code and numbers). Nothing, with the reason in
// `error`, when the hidden folder cannot be made.
std::unique_ptr<FrameSink> OpenPngFrames(const std::filesystem::path& folder, std::uint64_t frames,
                                         const PngTexts& texts, std::map<std::uint64_t, PngTexts> own,
                                         std::string& error);

}  // namespace ifs::film
