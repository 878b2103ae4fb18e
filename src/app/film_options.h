#pragma once
// What `film` and `export --film` share on the command line: the codes the
// film passes through, its length and frame rate, whether it loops and
// which path it takes; and from them the film's path and frame count.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "film/film_path.h"

namespace ifs::app {

constexpr double kSecondsPerStep = 4;  // the default length: from one code to the next
constexpr unsigned kMaxFps = 240;
constexpr std::uint64_t kMaxFrames = 1'000'000;

struct FilmPathArgs {
  double seconds = 0;  // 0: kSecondsPerStep from each code to the next
  unsigned fps = 30;
  bool loop = false;
  std::string kind = "polar";  // --path: "polar" or "straight"
};

// --seconds, --fps, --loop and --path.
void AddFilmPathOptions(CLI::App& sub, FilmPathArgs& args);

struct FilmTiming {
  std::uint64_t frames = 0;
  unsigned fps = 30;
  double seconds = 0;  // frames / fps
};

struct FilmCourse {
  film::FilmPath path;
  FilmTiming timing;
};

// The film through `codes` as `args` ask; nothing, with the message for
// the user in `why` ("--seconds ..."), when it cannot be made. Without
// --seconds it lasts kSecondsPerStep a step: a step between two codes, or
// `timed_steps` of them when given (a film routed through finds between
// its codes lasts as long as one through its codes alone).
std::optional<FilmCourse> ChooseFilmCourse(const std::vector<std::string>& codes, const FilmPathArgs& args,
                                           std::string& why, std::size_t timed_steps = 0);

// --path's kind.
film::PathKind PathKindOf(const FilmPathArgs& args);

// "2.100 s to 3.433 s (frames 63 to 102)": the seconds frames first..last fill.
// One frame is "(frame 63)".
std::string SpanText(std::uint64_t first, std::uint64_t last, unsigned fps);

}  // namespace ifs::app
