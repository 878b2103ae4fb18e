#include "app/film_options.h"

#include <cmath>
#include <cstdio>

#include "app/number_check.h"
#include "app/poster_options.h"
#include "platform/counted.h"
#include "state/code.h"

namespace ifs::app {

void AddFilmPathOptions(CLI::App& sub, FilmPathArgs& args) {
  sub.add_option("--seconds", args.seconds, "Length of the film in seconds (default: 4 from each code to the next)")
      ->check(PositiveReal());
  sub.add_option("--fps", args.fps, "Frames per second (1 to 240)")
      ->capture_default_str()
      ->check(WholeRange(1, kMaxFps));
  sub.add_flag("--loop", args.loop, "Come back to the first code: a film that plays round without a seam");
  sub.add_option("--path", args.kind,
                 "polar: each map's angle turns and its stretch grows (the default); straight: the coefficients "
                 "themselves splined, for comparison")
      ->capture_default_str()
      ->check(OneOf({"polar", "straight"}));
}

film::PathKind PathKindOf(const FilmPathArgs& args) {
  return args.kind == "straight" ? film::PathKind::kStraight : film::PathKind::kPolar;
}

std::optional<FilmCourse> ChooseFilmCourse(const std::vector<std::string>& codes, const FilmPathArgs& args,
                                           std::string& why, std::size_t timed_steps) {
  if (codes.size() < 2) {
    why = "a film needs two codes or more, from the first to the last";
    return std::nullopt;
  }
  std::vector<film::Coefficients> keys;
  for (const std::string& code : codes) {
    if (!PosterCode(code, why)) return std::nullopt;
    keys.push_back(*CoefficientsOf(code));
  }
  const std::size_t steps = timed_steps > 0 ? timed_steps : args.loop ? codes.size() : codes.size() - 1;
  const long double seconds = args.seconds > 0 ? args.seconds : kSecondsPerStep * static_cast<long double>(steps);
  const long double frames = std::nearbyint(seconds * args.fps);
  if (!(frames >= 2) || frames > kMaxFrames) {
    char text[160];
    if (frames > kMaxFrames) {
      std::snprintf(text, sizeof text, "--seconds %g at --fps %u makes more than %llu frames, the most a film has",
                    double(seconds), args.fps, static_cast<unsigned long long>(kMaxFrames));
    } else {
      std::snprintf(text, sizeof text, "--seconds %g at --fps %u makes %s: a film has 2 frames or more",
                    double(seconds), args.fps, Counted(std::uint64_t(frames), "frame").c_str());
    }
    why = text;
    return std::nullopt;
  }
  FilmTiming timing;
  timing.frames = std::uint64_t(frames);
  timing.fps = args.fps;
  timing.seconds = double(frames / args.fps);
  return FilmCourse{film::FilmPath(std::move(keys), args.loop, PathKindOf(args)), timing};
}

std::string SpanText(std::uint64_t first, std::uint64_t last, unsigned fps) {
  char text[128];
  if (first == last) {
    std::snprintf(text, sizeof text, "%.3f s to %.3f s (frame %llu)", double(first) / fps, double(last + 1) / fps,
                  static_cast<unsigned long long>(first));
  } else {
    std::snprintf(text, sizeof text, "%.3f s to %.3f s (frames %llu to %llu)", double(first) / fps,
                  double(last + 1) / fps, static_cast<unsigned long long>(first),
                  static_cast<unsigned long long>(last));
  }
  return text;
}

}  // namespace ifs::app
