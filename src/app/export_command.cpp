// ifs-search export: a find as a flame genome, for flame renderers and
// editors.

#include <CLI/CLI.hpp>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/command.h"
#include "app/file_extension.h"
#include "app/film_options.h"
#include "app/number_check.h"
#include "app/output_folder.h"
#include "app/picture_options.h"
#include "app/poster_options.h"
#include "film/film_genomes.h"
#include "film/film_survey.h"
#include "output/atomic_file.h"
#include "platform/cores.h"
#include "platform/signal_watch.h"
#include "platform/visible_text.h"
#include "poster/flame_genome.h"
#include "poster/render_frame.h"
#include "poster/render_measure.h"
#include "state/code.h"
#include "steps/new_candidate.h"

namespace ifs::app {
namespace {

struct ExportArgs {
  std::vector<std::string> codes;
  std::string output;
  LookOptions look{PictureLook{}};  // a poster's look, coloured by map
  bool film = false;
  FilmPathArgs course;
};

const char* const kFooter = R"(
The genome: the two maps of CODE as plain affine transforms (linear="1"),
their coefficients as the code's decimals (-0.2, as the grid has it),
weighted by the search's probabilities p1 and 1 - p1, with the colour
coordinates 0 and 1 and the colour speed (as color_speed and as symmetry),
framed as `ifs-search render CODE --size WxH` frames its poster (the same
--seed and --frame give the same box), y turned the other way up as flame renderers
have it, so that both draw the same picture the same way up. The palette is
embedded (256 entries, upper-case hex); the flame's name is the code, its
code, lyapunov and dimension attributes the search's estimates. Flame
renderers divide a point's exposure by the frame's area in the plane, so the
brightness is 4 x max(1, area / 20): a point counts for as much as in a frame
of 20 square units at brightness 4, and the picture comes out about as lit as
the poster.

Render it with `flam3-render < FILE.flam3` (Debian's flam3-utils: the
picture goes to 00000.png, or to $out), or open it in a flame editor.

With --film, CODE CODE ... are a film's codes and the file holds the film
`ifs-search film` makes of them with the same --seconds, --fps, --loop,
--path, --size, --frame and --seed: one <flame> a frame inside <flames>, each with
its time in frames, the frame's maps and its view (the film's smoothed
framing); a frame without an attractor has brightness 0. Render it with
`begin=0 end=LAST flam3-animate < FILE.flam3` (LAST = frames - 1). In full:
docs/posters.md (a genome) and docs/films.md (--film).)";

// The checks of the picture and the file both kinds of export make: the
// refusal's status, or nothing when they pass.
std::optional<int> RefuseExport(const ExportArgs& args, SignalWatch& signals, const std::atomic<bool>& stop,
                                PictureLook& look) {
  std::string why;
  const bool read = ReadLook(args.look, {.drawn = false, .map_only = true}, &stop, look, why);
  if (signals.Wait(0)) return Interrupted("export", signals.Signal());
  if (!read) return UsageError("export: " + why);
  if (!UsableOutputFile(args.output, why)) return UsageError("export: --output: " + why);
  if (!HasExtension(args.output, ".flam3") && !HasExtension(args.output, ".flame")) {
    return UsageError("export: --output " + Quoted(args.output) + ": a genome is written as *.flam3 (or *.flame)");
  }
  ClearStaleTemporariesFor(args.output);
  return std::nullopt;
}

bool WriteGenome(const std::string& output, const std::string& xml) {
  std::string error;
  if (!WriteFileAtomically(output, std::span(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()), error)) {
    std::fprintf(stderr, "ifs-search: export: cannot write %s: %s\n", Quoted(output).c_str(), error.c_str());
    return false;
  }
  return true;
}

// export --film: the film's frames as a genome sequence.
int RunFilmExport(const ExportArgs& args) {
  SignalWatch signals;  // before the palette file is read and the frames measured
  SignalFlag interrupted(signals);
  std::string why;
  const std::optional<FilmCourse> course = ChooseFilmCourse(args.codes, args.course, why);
  if (!course) return UsageError("export: --film: " + why);
  PictureLook look;
  if (const auto refused = RefuseExport(args, signals, interrupted.raised(), look)) return *refused;

  const FilmTiming& timing = course->timing;
  const film::FilmSurvey survey = film::SurveyFilm(course->path, timing.frames,
                                                   {.fps = timing.fps,
                                                    .seed = look.seed,
                                                    .frame_share = look.frame_share,
                                                    .threads = UsableCores(),
                                                    .estimates = true},
                                                   &interrupted.raised());
  if (survey.cancelled) return Interrupted("export", signals.Signal());
  for (const film::FrameSpan& span : survey.escapes) {
    std::fprintf(stderr, "ifs-search: export: no attractor (%s): %s, brightness 0\n", film::NoAttractorText(span.why),
                 SpanText(span.first, span.last, timing.fps).c_str());
  }
  const std::vector<FlameGenome> genomes = film::FilmGenomes(survey, course->path, args.codes, look);
  const std::string xml = FlameSequenceXml(args.codes.front() + "-" + args.codes.back(), genomes);
  if (signals.Wait(0)) return Interrupted("export", signals.Signal());
  if (!WriteGenome(args.output, xml)) return kExitFailure;
  std::fprintf(stderr, "ifs-search: a film of %zu codes -> %s, %" PRIu64 " frames (times 0 to %" PRIu64 "), %u x %u\n",
               args.codes.size(), Visible(args.output).c_str(), timing.frames, timing.frames - 1, look.width,
               look.height);
  return kExitOk;
}

int RunExport(const ExportArgs& args) {
  if (args.film) return RunFilmExport(args);
  if (args.codes.size() != 1) {
    return UsageError("export: one CODE, or two or more with --film (a film's genome sequence)");
  }
  const std::string& code = args.codes.front();
  // A signal ends it as it ends every command (the palette file's reading
  // included), before the file is begun.
  SignalWatch signals;
  SignalFlag interrupted(signals);
  std::string why;
  if (!PosterCode(code, why)) return UsageError("export: " + why);
  PictureLook look;
  if (const auto refused = RefuseExport(args, signals, interrupted.raised(), look)) return *refused;

  const std::array<double, 13> coef = *CoefficientsOf(code);
  const OrbitMeasurement m = MeasureOrbit(coef, Random::ForStream(look.seed, 0), look.frame_share);
  if (m.escaped) {
    std::fprintf(
        stderr, "ifs-search: export: the orbit of %s escapes (iteration %" PRIu64 "): there is no attractor to frame\n",
        code.c_str(), m.iterations);
    return kExitFailure;
  }
  SearchState s;
  StartCandidate(s, coef);
  FlameGenome g;
  g.code = code;
  g.lyapunov = m.lyap;
  g.dimension = m.dim;
  g.coef = coef;
  g.p1 = s.p1;
  GenomeLookOf(look, m.frame, g);
  const std::string xml = FlameXml(g);
  if (signals.Wait(0)) return Interrupted("export", signals.Signal());
  if (!WriteGenome(args.output, xml)) return kExitFailure;
  std::fprintf(stderr, "ifs-search: %s -> %s, %u x %u, Lyapunov %.6f, dimension %.6f\n", code.c_str(),
               Visible(args.output).c_str(), look.width, look.height, m.lyap, m.dim);
  return kExitOk;
}

}  // namespace

void AddExportCommand(CLI::App& app, Action& action) {
  auto args = std::make_shared<ExportArgs>();
  CLI::App* sub = app.add_subcommand("export", "Write a found attractor as a flame genome (.flam3) for flame editors");
  sub->footer(kFooter);
  sub->add_option("CODE", args->codes,
                  "The attractor's 13-letter code: \"a\" and 12 letters A..Y (with --film: the film's codes)")
      ->required();
  sub->add_option("-o,--output", args->output, "The genome file to write, *.flam3 (replaced if it exists)")->required();
  AddSizeOption(*sub, args->look, "Picture");
  AddMapColourOptions(*sub, args->look);
  AddSeedOption(*sub, args->look, "Seed of the measurement that frames the picture (as render's --seed)");
  AddFrameOption(*sub, args->look,
                 "Frame the box that holds P % of the orbit's points, or all of them (as "
                 "render's --frame)");
  sub->add_flag("--film", args->film,
                "CODE CODE ...: the film `ifs-search film` makes of them, as a genome sequence for flam3-animate");
  AddFilmPathOptions(*sub, args->course);
  sub->callback([args, &action] { action = [args] { return RunExport(*args); }; });
}

}  // namespace ifs::app
