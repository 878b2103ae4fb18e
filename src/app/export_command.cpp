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
#include "film/film_plan.h"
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
  std::string size = "2400x1800";
  ColourArgs colour;
  std::uint64_t seed = 1;
  std::string frame = "99.5";
  bool film = false;
  FilmPathArgs course;
};

const char* const kFooter = R"(
The genome: the two maps of CODE as plain affine transforms (linear="1"),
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
`begin=0 end=LAST flam3-animate < FILE.flam3` (LAST = frames - 1).)";

// The checks of the picture and the file both kinds of export make: the
// refusal's status, or nothing when they pass.
std::optional<int> RefuseExport(const ExportArgs& args, SignalWatch& signals, const std::atomic<bool>& stop,
                                std::uint32_t& width, std::uint32_t& height, std::optional<PosterPalette>& palette,
                                double& frame_share) {
  std::string why;
  if (PosterSize(args.size, width, height, why)) {
    palette = ChoosePalette(args.colour.palette, args.colour.palette_file, true, why, &stop);
  }
  if (signals.Wait(0)) return Interrupted("export", signals.Signal());
  if (!palette) return UsageError("export: " + why);
  if (!UsableOutputFile(args.output, why)) return UsageError("export: --output: " + why);
  if (!HasExtension(args.output, ".flam3") && !HasExtension(args.output, ".flame")) {
    return UsageError("export: --output " + Quoted(args.output) + ": a genome is written as *.flam3 (or *.flame)");
  }
  if (!PosterFrameShare(args.frame, frame_share, why)) return UsageError("export: " + why);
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
  std::uint32_t width = 0, height = 0;
  std::optional<PosterPalette> palette;
  double frame_share = 1;
  if (const auto refused = RefuseExport(args, signals, interrupted.raised(), width, height, palette, frame_share)) {
    return *refused;
  }

  const FilmTiming& timing = course->timing;
  const film::FilmPlan plan =
      film::PlanFilm(course->path, timing.frames,
                     {.fps = timing.fps, .seed = args.seed, .frame_share = frame_share, .jobs = UsableCores(),
                      .estimates = true},
                     &interrupted.raised());
  if (plan.cancelled) return Interrupted("export", signals.Signal());
  for (const film::FrameSpan& span : plan.escapes) {
    std::fprintf(stderr, "ifs-search: export: no attractor (%s): %s, brightness 0\n",
                 film::NoAttractorText(span.why),
                 SpanText(span.first, span.last, timing.fps).c_str());
  }
  film::GenomeLook look;
  look.width = width;
  look.height = height;
  look.colour_speed = args.colour.colour_speed;
  look.palette = palette->entries;
  const std::vector<FlameGenome> genomes = film::FilmGenomes(plan, course->path, args.codes, look);
  const std::string xml = FlameSequenceXml(args.codes.front() + "-" + args.codes.back(), genomes);
  if (signals.Wait(0)) return Interrupted("export", signals.Signal());
  if (!WriteGenome(args.output, xml)) return kExitFailure;
  std::fprintf(stderr, "ifs-search: a film of %zu codes -> %s, %" PRIu64 " frames (times 0 to %" PRIu64
                       "), %u x %u\n",
               args.codes.size(), Visible(args.output).c_str(), timing.frames, timing.frames - 1, width, height);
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
  std::uint32_t width = 0, height = 0;
  std::optional<PosterPalette> palette;
  double frame_share = 1;
  if (const auto refused = RefuseExport(args, signals, interrupted.raised(), width, height, palette, frame_share)) {
    return *refused;
  }

  const std::array<double, 13> coef = *CoefficientsOf(code);
  const OrbitMeasurement m = MeasureOrbit(coef, Random::ForStream(args.seed, 0), frame_share);
  if (m.escaped) {
    std::fprintf(stderr, "ifs-search: export: the orbit of %s escapes (iteration %" PRIu64
                         "): there is no attractor to frame\n",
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
  g.frame = FitFrame(m.frame, width, height, false);
  g.brightness = ExposedBrightness(g.frame);
  g.colour_speed = args.colour.colour_speed;
  g.palette = palette->entries;
  const std::string xml = FlameXml(g);
  if (signals.Wait(0)) return Interrupted("export", signals.Signal());
  if (!WriteGenome(args.output, xml)) return kExitFailure;
  std::fprintf(stderr, "ifs-search: %s -> %s, %u x %u, Lyapunov %.6f, dimension %.6f\n", code.c_str(),
               Visible(args.output).c_str(), width, height, m.lyap, m.dim);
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
  sub->add_option("-o,--output", args->output, "The genome file to write, *.flam3 (replaced if it exists)")
      ->required();
  AddSizeOption(*sub, args->size, "Picture");
  AddMapColourOptions(*sub, args->colour);
  AddSeedOption(*sub, args->seed, "Seed of the measurement that frames the picture (as render's --seed)");
  AddFrameOption(*sub, args->frame, "Frame the box that holds P % of the orbit's points, or all of them (as "
                                    "render's --frame)");
  sub->add_flag("--film", args->film,
                "CODE CODE ...: the film `ifs-search film` makes of them, as a genome sequence for flam3-animate");
  AddFilmPathOptions(*sub, args->course);
  sub->callback([args, &action] { action = [args] { return RunExport(*args); }; });
}

}  // namespace ifs::app
