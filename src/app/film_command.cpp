// ifs-search film: one attractor turning into another, as an MP4 film or
// as PNG frames.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "app/command.h"
#include "app/file_extension.h"
#include "app/film_options.h"
#include "app/finds_from.h"
#include "app/number_check.h"
#include "app/output_folder.h"
#include "app/picture_options.h"
#include "app/poster_options.h"
#include "film/film_exposure.h"
#include "film/film_look.h"
#include "film/film_maker.h"
#include "film/film_route.h"
#include "film/frame_pool.h"
#include "film/film_survey.h"
#include "film/frame_strip.h"
#include "film/png_frames.h"
#include "film/video_writer.h"
#include "platform/counted.h"
#include "platform/cores.h"
#include "platform/signal_watch.h"
#include "platform/visible_text.h"
#include "run/terminal_lines.h"
#include "search/form_measures.h"

namespace ifs::app {
namespace {

struct FilmArgs {
  std::vector<std::string> codes;
  std::string output;
  FilmPathArgs course;
  unsigned threads = 0;
  bool check = false;
  std::uint64_t strip = 0;                    // frames in a strip, or 0 for the film
  LookOptions look{film::DefaultFilmLook()};  // every frame's
  std::string via;                            // "auto": routed through finds worth a look
  std::string from;                           // the gallery or catalogue of the codes' finds
};

const char* const kFooter = R"(
The path: the film passes through each CODE in turn, its first frame on the
first code and its last on the last (--loop comes back round to the first),
each map's rotation, stretch and translation following smooth splines
through the codes' values, so nothing jerks where the film passes a code;
--path straight splines the twelve coefficients themselves instead. The
seconds whose orbit escapes have no attractor and are drawn black; --check
names them and draws nothing.

The picture: each frame is a poster (see `ifs-search render --help`) of
--points points, coloured by map by default, its view the box of the bulk of
its orbit (--frame, as for render) and its exposure its own, both smoothed
across the frames, so that the view follows the attractor and the brightness
does not flicker (--brightness B: the absolute scale, no exposure). The
first and last frames are render's posters of the first and last codes with
the same options.

The file: -o FILM.mp4 writes H.264 video that browsers and common players
play (an even size, one the encoder takes); -o DIR/ (a trailing slash) PNG
frames, DIR holding one film's frames, replaced whole once every new one is
written; --strip N with -o FILE.png N of the frames side by side. Every size
and count is checked, and the file opened, before any work, and nothing
unfinished is left under a final name.

The same options give the same frames and the same file whatever --jobs.
Memory: one frame's cells (16 bytes per cell, 32 with --estimator), a few
pictures and the encoder's own. In full: docs/films.md.)";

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
    std::snprintf(line, sizeof line, "film: %s %" PRIu64 "/%" PRIu64 " frames (%3.0f%%)  %.1f frames/s", phase_, done,
                  frames_, 100.0 * double(done) / double(frames_), seconds > 0 ? double(done) / seconds : 0.0);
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
  std::vector<std::string> codes;  // the film's: the given ones, and with --via auto the finds between
  std::optional<FilmCourse> course;
  PictureLook look;            // every frame's
  bool frames_folder = false;  // -o DIR/
  std::vector<Find> finds;     // --from's
};

// Reads and checks every option before any work: nothing when they pass,
// else the status of the refusal (or of a signal while the palette file
// was read).
std::optional<int> ChooseFilm(const FilmArgs& args, SignalWatch& signals, const std::atomic<bool>* cancel,
                              FilmChoice& c) {
  std::string why;
  c.codes = args.codes;
  c.course = ChooseFilmCourse(args.codes, args.course, why);
  if (!c.course) return UsageError("film: " + why);
  if (!args.from.empty() && !ReadFindsFrom(args.from, c.finds, why)) return UsageError("film: " + why);
  const bool read = ReadLook(args.look, {.transparent = false}, cancel, c.look, why);
  if (signals.Wait(0)) return Interrupted("film", signals.Signal());
  if (!read) return UsageError("film: " + why);
  const std::uint32_t width = c.look.width, height = c.look.height;
  const std::uint64_t frames = c.course->timing.frames;
  if (args.strip > frames) {
    return UsageError("film: --strip " + std::to_string(args.strip) + ": the film has only " + std::to_string(frames) +
                      " frames");
  }
  const std::uint64_t strip_pixels = std::uint64_t(width) * height * args.strip;
  if (strip_pixels > kMaxCells) {
    return UsageError("film: --strip " + std::to_string(args.strip) + " of frames of " + args.look.size + " is " +
                      std::to_string(strip_pixels) + " pixels; a strip has at most " + std::to_string(kMaxCells));
  }
  c.frames_folder = !args.output.empty() && args.output.back() == '/';
  if (args.check) return std::nullopt;
  if (args.output.empty()) return UsageError("film: --output FILM.mp4 or --output DIR/ is required");
  if (args.strip > 0) {
    if (!HasExtension(args.output, ".png")) {
      return UsageError("film: --output " + Quoted(args.output) + ": a strip of frames is written as *.png");
    }
  } else if (c.frames_folder) {
    std::size_t cleared = 0;
    if (!UsableOutputFolder(args.output, why) || !film::FramesFolderTakesFilm(args.output, why, cleared)) {
      return UsageError("film: --output: " + why);
    }
    if (cleared > 0) {
      std::fprintf(stderr, "ifs-search: film: removed the unfinished frames of %s killed before they were done in %s\n",
                   cleared == 1 ? "a film" : (std::to_string(cleared) + " films").c_str(), Quoted(args.output).c_str());
    }
    return std::nullopt;
  } else if (!HasExtension(args.output, ".mp4")) {
    return UsageError("film: --output " + Quoted(args.output) +
                      ": a film is written as *.mp4, or as PNG frames into a folder named with a trailing slash "
                      "(DIR/)");
  } else if (width % 2 != 0 || height % 2 != 0) {
    return UsageError("film: --size " + args.look.size + ": an MP4 film needs an even width and height");
  } else if (!film::VideoTakesSize(width, height, why)) {
    return UsageError("film: --size " + args.look.size + ": " + why);
  }
  if (!UsableOutputFile(args.output, why)) return UsageError("film: --output: " + why);
  return std::nullopt;
}

// What the survey found: the film, the seconds without an attractor and how
// many frames escape (stdout with --check, else stderr before the drawing).
void ReportSurvey(const FilmArgs& args, const std::vector<std::string>& codes, const FilmTiming& timing,
                  const film::FilmSurvey& survey) {
  std::FILE* report = args.check ? stdout : stderr;
  const char* prefix = args.check ? "" : "ifs-search: film: ";
  std::fprintf(report, "%s%s, %.3f s at %u fps, through %s%s\n", prefix, Counted(timing.frames, "frame").c_str(),
               timing.seconds, timing.fps, Joined(codes, ", ").c_str(), args.course.loop ? " and back" : "");
  for (const film::FrameSpan& span : survey.escapes) {
    std::fprintf(report, "%sno attractor (%s): %s%s\n", prefix, film::NoAttractorText(span.why),
                 SpanText(span.first, span.last, timing.fps).c_str(), args.check ? "" : ", drawn black");
  }
  if (survey.drawn() == 0) {
    if (args.check) std::fprintf(report, "no frame has an attractor\n");  // else the film says so as it gives up
  } else {
    std::fprintf(report, "%sescaping frames: %" PRIu64 " of %" PRIu64 "\n", prefix, survey.escaping(), timing.frames);
  }
  std::fflush(report);
}

// --check: every frame's worth and exposure (the count at full
// brightness; none on the absolute scale of --brightness), on stdout.
void ReportFrames(const FilmTiming& timing, const film::FilmSurvey& survey, const film::Exposure& exposure,
                  unsigned threads, const std::atomic<bool>* cancel) {
  std::vector<double> worth(survey.frames.size(), 0);
  film::ForEachFrame(survey.frames.size(), threads, cancel, [&](std::uint64_t f) {
    const film::FrameSurvey& frame = survey.frames[f];
    if (frame.attractor()) worth[f] = film::FrameWorth({frame.coef, frame.p1, frame.colour_ends});
  });
  for (std::size_t f = 0; f < survey.frames.size(); ++f) {
    if (!survey.frames[f].attractor()) {
      std::printf("frame %zu (%.3f s): no attractor\n", f, double(f) / timing.fps);
    } else if (exposure.full[f] > 0) {
      std::printf("frame %zu (%.3f s): worth %.3f, exposure %.0f\n", f, double(f) / timing.fps, worth[f],
                  exposure.full[f]);
    } else {
      std::printf("frame %zu (%.3f s): worth %.3f\n", f, double(f) / timing.fps, worth[f]);
    }
  }
  std::fflush(stdout);
}

// A code's worth: its find's, from --from, or worked out from the code.
double WorthOf(const FilmChoice& c, const std::string& code) {
  const std::optional<Find> find = FindOfCode(c.finds, code);
  return find && !std::isnan(find->worth) ? find->worth : WorthOfCode(code);
}

// --via auto: the finds put in between the codes given, and the course
// made again through them, as long as the one through the codes alone.
// The route is said on stdout with --check, else on stderr. False when
// cancelled.
bool RouteThroughFinds(const FilmArgs& args, unsigned threads, const std::atomic<bool>* cancel, FilmChoice& c) {
  std::vector<film::RouteFind> candidates;
  for (const Find& find : c.finds) {
    if (!std::isnan(find.worth)) candidates.push_back({find.code, find.worth});
  }
  std::vector<double> worth;
  for (const std::string& code : args.codes) worth.push_back(WorthOf(c, code));
  const film::Route route = film::RouteFilm(args.codes, worth, args.course.loop, PathKindOf(args.course), candidates,
                                            c.look, threads, cancel);
  if (cancel != nullptr && cancel->load()) return false;
  std::FILE* report = args.check ? stdout : stderr;
  const char* prefix = args.check ? "" : "ifs-search: film: ";
  const std::string source = c.finds.empty() ? "found near the path" : "a find of " + Quoted(args.from);
  c.codes.clear();
  for (std::size_t k = 0; k < route.stops.size(); ++k) {
    const film::RouteStop& stop = route.stops[k];
    c.codes.push_back(stop.code);
    if (!stop.via) continue;
    std::fprintf(report, "%sby way of %s (worth %.3f, %s) after %s\n", prefix, stop.code.c_str(), stop.worth,
                 source.c_str(), route.stops[k - 1].code.c_str());
  }
  for (std::size_t step = 0; step < route.least_before.size(); ++step) {
    std::fprintf(report, "%sthe least worth of a frame from %s to %s: %.3f\n", prefix, args.codes[step].c_str(),
                 args.codes[(step + 1) % args.codes.size()].c_str(), route.least_before[step]);
  }
  double after = 1;
  for (const double least : route.least_after) after = std::min(after, least);
  std::fprintf(report, "%sthe least worth of a frame of the route: %.3f\n", prefix, after);
  std::string why;
  c.course = ChooseFilmCourse(c.codes, args.course, why, args.course.loop ? args.codes.size() : args.codes.size() - 1);
  return c.course.has_value();  // the codes given passed, and the route's frames are as many
}

// The text of a strip, and the comment of a video, that gives each code's numbers.
constexpr const char* kCodesText = "Codes";

// Where the frames go: a strip (and which frames it holds, in `chosen`),
// PNG frames or the MP4. Nothing, with the reason in `why`, when the video
// cannot be begun.
std::unique_ptr<film::FrameSink> OpenSink(const FilmArgs& args, const FilmChoice& c, const std::atomic<bool>* cancel,
                                          std::vector<std::uint64_t>& chosen, std::string& why) {
  const FilmTiming& timing = c.course->timing;
  const std::string title = Joined(c.codes, " to ") + (args.course.loop ? " and back" : "");
  PngTexts texts = {{png_key::kTitle, title},
                    {png_key::kSoftware, film::kFilmSoftware},
                    {png_key::kPoints, std::to_string(c.look.points)},
                    {png_key::kSeed, std::to_string(c.look.seed)}};
  // The frames on the codes give each code's numbers: its find's own, or
  // their own measurement, said to be that.
  std::map<std::uint64_t, PngTexts> own;
  std::string numbers;
  for (std::uint64_t f = 0; f < timing.frames; ++f) {
    const int key = c.course->path.KeyOfFrame(f, timing.frames);
    if (key < 0) continue;
    const std::string& code = c.codes[std::size_t(key)];
    const CodeNumbers n = NumbersOfCode(code, c.finds, c.look.seed);
    // The code's chunks but those every frame has already.
    for (const auto& text : CodeTexts(n, film::kFilmSoftware, c.look.seed, c.look.points)) {
      const bool every = std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.first == text.first; });
      if (!every) own[f].push_back(text);
    }
    char line[96];
    std::snprintf(line, sizeof line, "%s: Lyapunov %.6f, dimension %.6f", code.c_str(), n.find.lyapunov,
                  n.find.dimension);
    numbers += (numbers.empty() ? "" : "; ") + std::string(line) + " (" + n.words + ")";
  }
  if (args.strip > 0) {
    chosen = film::StripFrames(timing.frames, args.strip);
    texts.emplace_back(kCodesText, numbers);
    return film::OpenFrameStrip(args.output, c.look.width, c.look.height, args.strip, texts);
  }
  if (c.frames_folder) return film::OpenPngFrames(args.output, timing.frames, texts, std::move(own), why);
  film::VideoSettings video;
  video.width = c.look.width;
  video.height = c.look.height;
  video.fps = timing.fps;
  video.title = title;
  video.comment = "ifs-search film, seed " + std::to_string(c.look.seed) + "; " + numbers;
  video.cancel = cancel;
  return film::OpenVideo(args.output, video, why);
}

int RunFilm(const FilmArgs& args) {
  SignalWatch signals;  // before any thread, and before the palette file is read
  SignalFlag interrupted(signals);
  const std::atomic<bool>* cancel = &interrupted.raised();
  FilmChoice choice;
  if (const std::optional<int> refused = ChooseFilm(args, signals, cancel, choice)) return *refused;
  if (!args.check) ClearStaleTemporariesFor(args.output);
  const unsigned threads = args.threads > 0 ? args.threads : UsableCores();
  if (!args.via.empty() && !RouteThroughFinds(args, threads, cancel, choice)) {
    return Interrupted("film", signals.Signal());
  }
  const FilmTiming& timing = choice.course->timing;
  const auto start = std::chrono::steady_clock::now();
  TerminalLines lines;
  FilmProgress progress(lines);
  auto update = [&progress](std::uint64_t done) { progress.Update(done); };

  // Where the frames go is opened before any work, so that an encoder or
  // a folder that cannot take them fails now, not once they are drawn.
  std::vector<std::uint64_t> chosen;
  std::unique_ptr<film::FrameSink> sink;
  if (!args.check) {
    std::string why;
    try {
      sink = OpenSink(args, choice, cancel, chosen, why);
    } catch (const std::bad_alloc&) {
      why = "not enough memory";
    }
    if (!sink) {
      // A signal while the encoder is begun ends it as a signal anywhere.
      if (signals.Caught()) return Interrupted("film", signals.Signal());
      std::fprintf(stderr, "ifs-search: film: cannot write %s: %s\n", Quoted(args.output).c_str(), why.c_str());
      return kExitFailure;
    }
  }

  progress.Phase("measuring", timing.frames);
  const film::FilmSurvey survey =
      film::SurveyFilm(choice.course->path, timing.frames,
                       {timing.fps, choice.look.seed, choice.look.frame_share, threads}, cancel, update);
  progress.End();
  if (survey.cancelled) return Interrupted("film", signals.Signal());
  ReportSurvey(args, choice.codes, timing, survey);
  if (args.check && survey.drawn() == 0) return kExitOk;
  if (survey.drawn() == 0) {
    std::fprintf(stderr, "ifs-search: film: no frame has an attractor: nothing to draw, nothing written\n");
    return kExitFailure;
  }

  const film::FrameRenderer renderer(choice.look, threads, cancel);
  try {
    film::Exposure exposure{std::vector<double>(timing.frames, 0.0), {}};
    if (choice.look.brightness == 0) {
      progress.Phase("exposing", timing.frames);
      auto smoothed =
          film::FilmExposure(survey, renderer, film::SmoothingFor(timing.fps, args.course.loop), cancel, update);
      progress.End();
      if (!smoothed) return Interrupted("film", signals.Signal());
      exposure = std::move(*smoothed);
    }
    if (args.check) {
      ReportFrames(timing, survey, exposure, threads, cancel);
      return kExitOk;
    }
    progress.Phase("drawing", chosen.empty() ? timing.frames : chosen.size());
    const film::FilmResult result =
        film::MakeFilm(survey, renderer, std::move(exposure), std::move(sink), cancel, update, chosen);
    progress.End();
    if (result.outcome == film::FilmResult::Outcome::kCancelled) return Interrupted("film", signals.Signal());
    if (result.outcome == film::FilmResult::Outcome::kFailed) {
      std::fprintf(stderr, "ifs-search: film: cannot write %s: %s\n", Quoted(args.output).c_str(),
                   result.error.c_str());
      return kExitFailure;
    }
  } catch (const std::bad_alloc&) {
    progress.End();
    std::fprintf(stderr, "ifs-search: film: not enough memory for %" PRIu64 " cells a frame\n", choice.look.cells());
    return kExitFailure;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::uint64_t drawn = chosen.empty() ? timing.frames : chosen.size();
  std::fprintf(stderr,
               "ifs-search: film: %s%s in %.2f s (%.1f frames/s, %s, seed %" PRIu64 ") -> %s, %u x %u\n",
               Counted(drawn, "frame").c_str(), chosen.empty() ? "" : (" of " + std::to_string(timing.frames)).c_str(),
               seconds, double(drawn) / seconds, Counted(threads, "thread").c_str(), choice.look.seed, Visible(args.output).c_str(),
               choice.look.width, choice.look.height);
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
                  "FILM.mp4 (replaced if it exists), or DIR/ with a trailing slash for PNG frames (replacing another "
                  "film's)");
  AddFilmPathOptions(*sub, args->course);
  AddSizeOption(*sub, args->look, "Frame", " (even for MP4)");
  AddFrameOption(*sub, args->look,
                 "Frame each frame on the box that holds P % of its orbit's points, or all of them (as render's "
                 "--frame), smoothed across the frames");
  AddPointsOptions(*sub, args->look, "Orbit points per frame, after each chain's first 1000");
  AddThreadsOption(*sub, args->threads, "The frames do not depend on it");
  AddSeedOption(*sub, args->look, "Seed of the random streams (fixed default: the same film every run)");
  sub->add_flag("--check", args->check,
                "Only say which seconds have no attractor, and each frame's worth and exposure; draw no film");
  sub->add_option("--via", args->via,
                  "auto: where the path passes pictures of little worth (starbursts, dust, escapes), go by way of "
                  "finds between the codes (from --from, or found near the path)")
      ->check(CLI::IsMember({"auto"}));
  sub->add_option("--from", args->from,
                  "A gallery folder or catalogue file of finds: the codes' own numbers in the frames, and the "
                  "finds --via auto goes by way of");
  sub->add_option("--strip", args->strip,
                  "N frames, evenly spaced from the first to the last, side by side in one PNG (-o FILE.png) "
                  "instead of the film (2 to 32)")
      ->check(WholeRange(2, 32));
  AddColourOptions(*sub, args->look,
                   "Colouring: map (each map's share, as gradients that flow with the maps) or run (the search's run "
                   "colours)");
  AddToneOptions(*sub, args->look,
                 "Absolute brightness B (flame renderers use 4); without it each frame is exposed for itself "
                 "(smoothed)",
                 "Background colour RRGGBB");
  sub->callback([args, &action] { action = [args] { return RunFilm(*args); }; });
}

}  // namespace ifs::app
