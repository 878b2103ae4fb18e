// ifs-search film: one attractor turning into another, as an MP4 film or
// as PNG frames.

#include <CLI/CLI.hpp>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "app/command.h"
#include "app/file_extension.h"
#include "app/film_options.h"
#include "app/number_check.h"
#include "app/output_folder.h"
#include "app/picture_options.h"
#include "app/poster_options.h"
#include "app/terminal_lines.h"
#include "film/film_exposure.h"
#include "film/film_maker.h"
#include "film/film_plan.h"
#include "film/frame_strip.h"
#include "film/png_frames.h"
#include "film/video_writer.h"
#include "platform/cores.h"
#include "platform/signal_watch.h"
#include "platform/visible_text.h"

namespace ifs::app {
namespace {


struct FilmArgs {
  std::vector<std::string> codes;
  std::string output;
  FilmPathArgs course;
  std::string size = "1280x720";
  std::string frame = "99.5";
  std::uint64_t points = 10'000'000;
  int supersample = 1;
  unsigned jobs = 0;
  std::uint64_t seed = 1;
  bool check = false;
  std::uint64_t strip = 0;  // frames in a strip, or 0 for the film
  ColourArgs colour{.colour = "map"};
  ToneArgs tone;
};

const char* const kFooter = R"(
The path: the film passes through each CODE in turn, its first frame on the
first code and its last on the last (with --loop it comes back round to the
first). Each map is taken apart into a rotation and a symmetric stretch
(its polar decomposition) and a translation; the angle, the three numbers
of the stretch and the translation each follow a cubic spline through the
codes' values, smooth in value, slope and curvature, so nothing jerks where
the film passes a code. The map's probability follows from the
determinants as in the search. --path straight splines the twelve
coefficients themselves instead, which passes through flatter maps.

Before drawing, every frame's system is measured as render measures a code
(201001 iterations from the standard start, the seed's first stream, eight
frames side by side, without the estimates); the
seconds whose orbit escapes have no attractor and are drawn black, and the
command says which they are. --check says so and draws nothing.

The picture: each frame is a poster (see `ifs-search render --help`) of
--points points, coloured by map by default. Its view is the box of the
bulk of its orbit (--frame, as for render), smoothed across the frames (a running median over a quarter of a
second each side, then a Gaussian of a quarter of a second), and its
exposure the count of its densest cell, smoothed the same way in
log(1 + count): the view follows the attractor and the brightness does not
flicker. So every frame is drawn twice, once with a quarter of its points
to find its exposure (not with --brightness, whose absolute scale needs
none). The first and last frames keep their own view and exposure, drawn
once with all their points: they are `render`'s posters of the first and
last codes with the same options.

The file: -o FILM.mp4 writes H.264 video (libx264, constant quality 18,
preset fast, one reference frame),
yuv420p, BT.709, its index at the front (it plays in browsers and common
players); the size must then be even. -o DIR/ (a trailing slash) writes
PNG frames DIR/frame-00000.png, ... instead, and --strip N with
-o FILE.png a strip of N of the film's frames side by side. Nothing
unfinished is left under a final name: not on a signal, not on a full disk.

The same options give the same frames and the same file whatever --jobs.
Memory: one frame's cells (16 bytes per cell, 32 with --estimator), a few
pictures and the encoder's own.)";

// The film's progress on a terminal: the phase, the frames done and the
// rate, refreshed a few times a second.
class FilmProgress {
 public:
  explicit FilmProgress(TerminalLines& lines) : lines_(lines) {}

  // A pass over `frames` frames.
  void Phase(const char* name, std::uint64_t frames) {
    phase_ = name;
    frames_ = frames;
    start_ = std::chrono::steady_clock::now();
    shown_ = {};
  }
  void Update(std::uint64_t done) {
    if (!lines_.status_enabled()) return;
    const auto now = std::chrono::steady_clock::now();
    if (done < frames_ && now - shown_ < std::chrono::milliseconds(250)) return;
    shown_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    char line[160];
    std::snprintf(line, sizeof line, "film: %s %" PRIu64 "/%" PRIu64 " frames (%3.0f%%)  %.1f frames/s", phase_,
                  done, frames_, 100.0 * double(done) / double(frames_), seconds > 0 ? double(done) / seconds : 0.0);
    lines_.Status(line);
  }
  void End() { lines_.EndStatus(); }

 private:
  TerminalLines& lines_;
  std::uint64_t frames_ = 0;
  const char* phase_ = "";
  std::chrono::steady_clock::time_point start_, shown_;
};

std::string Joined(const std::vector<std::string>& codes, const char* between) {
  std::string text;
  for (const std::string& code : codes) text += (text.empty() ? "" : between) + code;
  return text;
}

// What the command line asks for, read and checked.
struct FilmChoice {
  std::optional<FilmCourse> course;
  std::uint32_t width = 0, height = 0;
  std::uint64_t cells = 0;  // a frame's
  std::optional<PosterPalette> palette;
  Background background;
  double frame_share = 1;
  bool frames_folder = false;  // -o DIR/
};

// Reads and checks every option before any work: nothing when they pass,
// else the status of the refusal (or of a signal while the palette file
// was read).
std::optional<int> ChooseFilm(const FilmArgs& args, SignalWatch& signals, const std::atomic<bool>* cancel,
                              FilmChoice& c) {
  std::string why;
  c.course = ChooseFilmCourse(args.codes, args.course, why);
  if (!c.course) return UsageError("film: " + why);
  if (!PosterSize(args.size, c.width, c.height, why)) return UsageError("film: " + why);
  const std::uint64_t k = std::uint64_t(args.supersample);
  c.cells = std::uint64_t(c.width) * c.height * k * k;
  if (c.cells > kMaxCells) {
    return UsageError("film: --size " + args.size + " with --supersample " + std::to_string(k) + " needs " +
                      std::to_string(c.cells) + " cells a frame; at most " + std::to_string(kMaxCells) +
                      " fit");
  }
  c.palette =
      ChoosePalette(args.colour.palette, args.colour.palette_file, args.colour.colour == "map", why, cancel);
  if (signals.Wait(0)) return Interrupted("film", signals.Signal());
  if (!c.palette) return UsageError("film: " + why);
  const std::optional<Background> background = ParseBackground(args.tone.background);
  if (!background || background->transparent) {
    return UsageError("film: --background must be a colour RRGGBB in hex, such as 102040, not " +
                      Quoted(args.tone.background));
  }
  c.background = *background;
  if (!PosterFrameShare(args.frame, c.frame_share, why)) return UsageError("film: " + why);
  const std::uint64_t frames = c.course->timing.frames;
  if (args.strip > frames) {
    return UsageError("film: --strip " + std::to_string(args.strip) + ": the film has only " +
                      std::to_string(frames) + " frames");
  }
  c.frames_folder = !args.output.empty() && args.output.back() == '/';
  if (args.check) return std::nullopt;
  if (args.output.empty()) return UsageError("film: --output FILM.mp4 or --output DIR/ is required");
  if (args.strip > 0) {
    if (!HasExtension(args.output, ".png")) {
      return UsageError("film: --output " + Quoted(args.output) + ": a strip of frames is written as *.png");
    }
  } else if (c.frames_folder) {
    if (!UsableOutputFolder(args.output, why)) return UsageError("film: --output: " + why);
    return std::nullopt;
  } else if (!HasExtension(args.output, ".mp4")) {
    return UsageError("film: --output " + Quoted(args.output) +
                      ": a film is written as *.mp4, or as PNG frames into a folder named with a trailing slash "
                      "(DIR/)");
  } else if (c.width % 2 != 0 || c.height % 2 != 0) {
    return UsageError("film: --size " + args.size + ": an MP4 film needs an even width and height");
  }
  if (!UsableOutputFile(args.output, why)) return UsageError("film: --output: " + why);
  return std::nullopt;
}

// What the plan found: the film, the seconds without an attractor and how
// many frames escape (stdout with --check, else stderr before the drawing).
void ReportPlan(const FilmArgs& args, const FilmTiming& timing, const film::FilmPlan& plan) {
  std::FILE* report = args.check ? stdout : stderr;
  const char* prefix = args.check ? "" : "ifs-search: film: ";
  std::fprintf(report, "%s%" PRIu64 " frames, %.3f s at %u fps, through %s%s\n", prefix, timing.frames,
               timing.seconds, timing.fps, Joined(args.codes, ", ").c_str(), args.course.loop ? " and back" : "");
  for (const film::FrameSpan& span : plan.escapes) {
    std::fprintf(report, "%sno attractor (%s): %s%s\n", prefix, film::NoAttractorText(span.why),
                 SpanText(span.first, span.last, timing.fps).c_str(), args.check ? "" : ", drawn black");
  }
  std::fprintf(report, "%sescaping frames: %" PRIu64 " of %" PRIu64 "\n", prefix, plan.escaping(), timing.frames);
  std::fflush(report);
}

film::FilmLook LookOf(const FilmArgs& args, const FilmChoice& c) {
  film::FilmLook look;
  look.width = c.width;
  look.height = c.height;
  look.supersample = args.supersample;
  look.points = args.points;
  look.seed = args.seed;
  look.palette = *c.palette;
  look.map_colouring = args.colour.colour == "map";
  look.colour_speed = args.colour.colour_speed;
  look.gamma = args.tone.gamma;
  look.vibrancy = args.tone.vibrancy;
  look.brightness = args.tone.brightness;
  look.estimator = args.tone.estimator;
  look.background = c.background.colour;
  return look;
}

// Where the frames go: a strip (and which frames it holds, in `chosen`),
// PNG frames or the MP4. Nothing, with the reason in `why`, when the video
// cannot be begun.
std::unique_ptr<film::FrameSink> OpenSink(const FilmArgs& args, const FilmChoice& c, const std::atomic<bool>* cancel,
                                          std::vector<std::uint64_t>& chosen, std::string& why) {
  const FilmTiming& timing = c.course->timing;
  const std::string title = Joined(args.codes, " to ") + (args.course.loop ? " and back" : "");
  const PngTexts texts = {{png_key::kTitle, title},
                          {png_key::kSoftware, "ifs-search film"},
                          {png_key::kPoints, std::to_string(args.points)},
                          {png_key::kSeed, std::to_string(args.seed)}};
  if (args.strip > 0) {
    chosen = film::StripFrames(timing.frames, args.strip);
    return film::OpenFrameStrip(args.output, c.width, c.height, args.strip, texts);
  }
  if (c.frames_folder) return film::OpenPngFrames(args.output, timing.frames, texts);
  film::VideoSettings video;
  video.width = c.width;
  video.height = c.height;
  video.fps = timing.fps;
  video.title = title;
  video.comment = "ifs-search film, seed " + std::to_string(args.seed);
  video.cancel = cancel;
  return film::OpenVideo(args.output, video, why);
}

int RunFilm(const FilmArgs& args) {
  SignalWatch signals;  // before any thread, and before the palette file is read
  SignalFlag interrupted(signals);
  const std::atomic<bool>* cancel = &interrupted.raised();
  FilmChoice choice;
  if (const std::optional<int> refused = ChooseFilm(args, signals, cancel, choice)) return *refused;
  const FilmTiming& timing = choice.course->timing;
  const unsigned jobs = args.jobs > 0 ? args.jobs : UsableCores();
  const auto start = std::chrono::steady_clock::now();
  TerminalLines lines;
  FilmProgress progress(lines);
  auto update = [&progress](std::uint64_t done) { progress.Update(done); };

  progress.Phase("measuring", timing.frames);
  const film::FilmPlan plan = film::PlanFilm(choice.course->path, timing.frames,
                                             {timing.fps, args.seed, choice.frame_share, jobs}, cancel, update);
  progress.End();
  if (plan.cancelled) return Interrupted("film", signals.Signal());
  ReportPlan(args, timing, plan);
  if (args.check) return kExitOk;
  if (plan.drawn() == 0) {
    std::fprintf(stderr, "ifs-search: film: no frame has an attractor: nothing to draw, nothing written\n");
    return kExitFailure;
  }

  const film::FrameRenderer renderer(LookOf(args, choice), jobs, cancel);
  std::vector<std::uint64_t> chosen;
  try {
    film::Exposure exposure{std::vector<double>(timing.frames, 0.0), {}};
    if (args.tone.brightness == 0) {
      progress.Phase("exposing", timing.frames);
      auto smoothed =
          film::FilmExposure(plan, renderer, film::SmoothingFor(timing.fps, args.course.loop), cancel, update);
      progress.End();
      if (!smoothed) return Interrupted("film", signals.Signal());
      exposure = std::move(*smoothed);
    }
    std::string why;
    std::unique_ptr<film::FrameSink> sink = OpenSink(args, choice, cancel, chosen, why);
    if (!sink) {
      std::fprintf(stderr, "ifs-search: film: cannot write %s: %s\n", Quoted(args.output).c_str(), why.c_str());
      return kExitFailure;
    }
    progress.Phase("drawing", chosen.empty() ? timing.frames : chosen.size());
    const film::FilmResult result = film::MakeFilm(plan, renderer, std::move(exposure), std::move(sink), cancel, update, chosen);
    progress.End();
    if (result.outcome == film::FilmResult::Outcome::kCancelled) return Interrupted("film", signals.Signal());
    if (result.outcome == film::FilmResult::Outcome::kFailed) {
      std::fprintf(stderr, "ifs-search: film: cannot write %s: %s\n", Quoted(args.output).c_str(),
                   result.error.c_str());
      return kExitFailure;
    }
  } catch (const std::bad_alloc&) {
    progress.End();
    std::fprintf(stderr, "ifs-search: film: not enough memory for %" PRIu64 " cells a frame\n", choice.cells);
    return kExitFailure;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::uint64_t drawn = chosen.empty() ? timing.frames : chosen.size();
  std::fprintf(stderr, "ifs-search: film: %" PRIu64 " frames%s in %.2f s (%.1f frames/s, %u threads, seed %" PRIu64
                       ") -> %s, %u x %u\n",
               drawn, chosen.empty() ? "" : (" of " + std::to_string(timing.frames)).c_str(), seconds,
               double(drawn) / seconds, jobs, args.seed, Visible(args.output).c_str(), choice.width, choice.height);
  return kExitOk;
}

}  // namespace

void AddFilmCommand(CLI::App& app, Action& action) {
  auto args = std::make_shared<FilmArgs>();
  CLI::App* sub = app.add_subcommand("film", "Make a film of attractors turning into one another (MP4 or PNG frames)");
  sub->footer(kFooter);
  sub->add_option("CODE", args->codes, "The codes the film passes through, two or more: \"a\" and 12 letters A..Y")
      ->required();
  sub->add_option("-o,--output", args->output,
                  "FILM.mp4 (replaced if it exists), or DIR/ with a trailing slash for PNG frames");
  AddFilmPathOptions(*sub, args->course);
  AddSizeOption(*sub, args->size, "Frame", " (even for MP4)");
  AddFrameOption(*sub, args->frame,
                 "Frame each frame on the box that holds P % of its orbit's points, or all of them (as render's "
                 "--frame), smoothed across the frames");
  AddPointsOptions(*sub, args->points, args->supersample, "Orbit points per frame, after each chain's first 1000");
  AddJobsOption(*sub, args->jobs, "The frames do not depend on it");
  AddSeedOption(*sub, args->seed, "Seed of the random streams (fixed default: the same film every run)");
  sub->add_flag("--check", args->check, "Only say which seconds have no attractor; draw nothing");
  sub->add_option("--strip", args->strip,
                  "N frames, evenly spaced from the first to the last, side by side in one PNG (-o FILE.png) "
                  "instead of the film (2 to 32)")
      ->check(WholeNumber(2))
      ->check(CLI::Range(std::uint64_t{2}, std::uint64_t{32}));
  AddColourOptions(*sub, args->colour,
                   "Colouring: map (each map's share, as gradients that flow with the maps) or run (the search's run "
                   "colours)");
  AddToneOptions(*sub, args->tone,
                 "Absolute brightness B (flame renderers use 4); without it the exposure follows the frames' "
                 "densest cells",
                 "Background colour RRGGBB");
  sub->callback([args, &action] { action = [args] { return RunFilm(*args); }; });
}

}  // namespace ifs::app
