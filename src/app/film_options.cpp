#include "app/film_options.h"

#include <cmath>
#include <cstdio>

#include "app/number_check.h"
#include "app/poster_options.h"
#include "state/code.h"

namespace ifs::app {

void AddFilmPathOptions(CLI::App& sub, FilmPathArgs& args) {
  sub.add_option("--seconds", args.seconds,
                 "Length of the film in seconds (default: 4 from each code to the next)")
      ->check(PositiveReal());
  sub.add_option("--fps", args.fps, "Frames per second (1 to 240)")
      ->capture_default_str()
      ->check(WholeNumber(1))
      ->check(CLI::Range(1u, kMaxFps));
  sub.add_flag("--loop", args.loop, "Come back to the first code: a film that plays round without a seam");
  sub.add_option("--path", args.path,
                 "polar: each map's angle turns and its stretch grows (the default); straight: the coefficients "
                 "themselves splined, for comparison")
      ->capture_default_str()
      ->check(CLI::IsMember({"polar", "straight"}));
}

std::optional<FilmCourse> ChooseFilmCourse(const std::vector<std::string>& codes, const FilmPathArgs& args,
                                           std::string& why) {
  if (codes.size() < 2) {
    why = "a film needs two codes or more, from the first to the last";
    return std::nullopt;
  }
  std::vector<film::Coefficients> keys;
  for (const std::string& code : codes) {
    if (!PosterCode(code, why)) return std::nullopt;
    keys.push_back(*CoefficientsOf(code));
  }
  const std::size_t steps = args.loop ? codes.size() : codes.size() - 1;
  const long double seconds = args.seconds > 0 ? args.seconds : kSecondsPerStep * static_cast<long double>(steps);
  const long double frames = std::nearbyint(seconds * args.fps);
  if (!(frames >= 2) || frames > kMaxFrames) {
    char text[160];
    std::snprintf(text, sizeof text, "--seconds %g at --fps %u makes %.0Lf frames: a film has 2 to %llu",
                  double(seconds), args.fps, frames, static_cast<unsigned long long>(kMaxFrames));
    why = text;
    return std::nullopt;
  }
  FilmTiming timing;
  timing.frames = std::uint64_t(frames);
  timing.fps = args.fps;
  timing.seconds = double(frames / args.fps);
  const film::PathKind kind = args.path == "straight" ? film::PathKind::kStraight : film::PathKind::kPolar;
  return FilmCourse{film::FilmPath(std::move(keys), args.loop, kind), timing};
}

std::string SpanText(std::uint64_t first, std::uint64_t last, unsigned fps) {
  char text[128];
  std::snprintf(text, sizeof text, "%.3f s to %.3f s (frames %llu to %llu)", double(first) / fps,
                double(last + 1) / fps, static_cast<unsigned long long>(first), static_cast<unsigned long long>(last));
  return text;
}

}  // namespace ifs::app
