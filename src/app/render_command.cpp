// ifs-search render: a large PNG poster of one attractor.

#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "app/command.h"
#include "app/file_extension.h"
#include "app/finds_from.h"
#include "app/number_check.h"
#include "app/output_folder.h"
#include "app/picture_options.h"
#include "app/poster_options.h"
#include "output/json.h"
#include "output/png_file.h"
#include "platform/cores.h"
#include "platform/counted.h"
#include "platform/signal_watch.h"
#include "platform/visible_text.h"
#include "poster/drawn_cells.h"
#include "poster/picture_look.h"
#include "poster/poster_png.h"
#include "poster/render_measure.h"
#include "poster/tone_map.h"
#include "search/find_texts.h"
#include "state/code.h"

namespace ifs::app {
namespace {

struct RenderArgs {
  std::string code;
  std::string output;
  unsigned threads = 0;
  bool engine = false;
  LookOptions look{PictureLook{}};  // a poster's look, render's defaults
  std::string from;                 // the gallery or catalogue of the code's find
};

const char* const kFooter = R"(
The picture: the orbit of CODE by the search's own rules, from its standard
start, framed on the box that holds --frame P % of the points the search
would plot (99.5 by default, so that the rays of a small core run off the
edges; --frame all keeps every one), with square pixels or --stretch.
--colour run (the default) takes the search's run colours, --colour map
colours each part by the maps that made it, from --palette; a pixel's hue
is the mean colour of its points, and its brightness follows the logarithm
of the density to the power 1/gamma (--gamma), up to the picture's own
exposure (its densest cell, or less where a small core holding nearly every
point would leave the rest dark), or the flame renderers' absolute scale
with --brightness B; --estimator R smooths sparse regions and keeps dense
detail sharp. The PNG carries text chunks: Title, Software, Code, Points,
Seed, "Lyapunov exponent", "Correlation dimension", Measurement and its
measures of form (Coverage, Spread, Balance). With --from DIR|FILE (a
gallery folder or a catalogue file) the numbers are the find's own, from
CODE's catalogue line, as the page shows them; else the poster measures its
own orbit (from the search's standard start, on the seed's first stream)
and says so in Measurement and on stderr.

The same --seed gives the same bytes, whatever --jobs. Memory: 16 bytes per
cell (width x height x K^2, at most 2^28 cells), 32 with --estimator, and
about 40 MB. In full: docs/posters.md.)";

class ProgressBar {
 public:
  explicit ProgressBar(std::uint64_t total) : total_(total), shown_(isatty(STDERR_FILENO) != 0) {}
  void Update(std::uint64_t done) {
    if (!shown_) return;
    const int width = 40;
    const double part = total_ > 0 ? double(done) / double(total_) : 1;
    const int filled = int(part * width);
    std::fprintf(stderr, "\rrendering [%.*s%*s] %3d%%", filled, "########################################",
                 width - filled, "", int(part * 100));
    std::fflush(stderr);
  }
  void Finish() {
    if (shown_) std::fprintf(stderr, "\r%*s\r", 60, "");
  }

 private:
  std::uint64_t total_;
  bool shown_;
};

// What the command line asks for, checked, and what the work needs of it.
struct Poster {
  std::array<double, 13> coef{};
  PictureLook look;
  DrawSettings how;
  std::vector<Find> finds;  // --from's
};

// Every option checked and the palette read (its file, if it is one, until
// `stop`); false with the reason, nothing written.
bool ReadPoster(const RenderArgs& args, const std::atomic<bool>& stop, Poster& poster, std::string& why) {
  if (!PosterCode(args.code, why)) return false;
  if (!ReadLook(args.look, {}, &stop, poster.look, why)) return false;
  if (!args.from.empty() && !ReadFindsFrom(args.from, poster.finds, why)) return false;
  // Whether the file can be made at all, before the work.
  if (!UsableOutputFile(args.output, why)) {
    why = "--output: " + why;
    return false;
  }
  if (!HasExtension(args.output, ".png")) {
    why = "--output " + Quoted(args.output) +
          ": the image type follows the file name, and render writes PNG only: name it *.png";
    return false;
  }
  poster.coef = *CoefficientsOf(args.code);
  poster.how.threads = args.threads > 0 ? args.threads : UsableCores();
  poster.how.kernel = args.engine ? ChainKernel::kEngine : ChainKernel::kAuto;
  poster.how.cancel = &stop;
  return true;
}

// The cells of the poster, with the progress bar; false (said on stderr)
// when they do not fit in memory.
bool Accumulate(const Poster& poster, const OrbitMeasurement& m, DrawnCells& drawn) {
  ProgressBar bar(poster.look.points);
  try {
    drawn = AccumulateCells(poster.look, poster.coef, m.frame, poster.how, 0,
                            [&bar](std::uint64_t done) { bar.Update(done); });
  } catch (const std::bad_alloc&) {
    bar.Finish();
    std::fprintf(stderr, "ifs-search: render: not enough memory for %" PRIu64 " cells\n", poster.look.cells());
    return false;
  }
  bar.Finish();
  return true;
}

// The cells brought to pixels: the tone map, through a density estimate
// with --estimator. False (said on stderr) when the density estimate does
// not fit in memory.
bool Tone(const Poster& poster, DrawnCells& drawn, std::unique_ptr<ToneMap>& map) {
  try {
    if (EstimateCells(poster.look, poster.how, drawn)) map = ToneCells(poster.look, drawn);  // else stopped
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "ifs-search: render: not enough memory for the density estimate of %" PRIu64 " cells\n",
                 poster.look.cells());
    return false;
  }
  return true;
}

// The poster's chunks: its title, then its code's as a find's, with the
// points after the code and where its numbers are from after them.
PngTexts PosterTexts(const RenderArgs& args, const PictureLook& look, const CodeNumbers& numbers) {
  PngTexts texts = CodeTexts(numbers, "ifs-search render", look.seed, look.points);
  texts.insert(texts.begin(), {png_key::kTitle, args.code});
  return texts;
}

// What was made, on stderr.
void ReportPoster(const RenderArgs& args, const Poster& poster, const CodeNumbers& numbers, const RenderedImage& image,
                  double seconds) {
  const PictureLook& look = poster.look;
  std::fprintf(
      stderr,
      "ifs-search: %s: %s in %.2f s (%.1f M points/s, %s, seed %" PRIu64
      ") -> %s, %u x %u, Lyapunov %.6f, dimension %.6f (%s)\n",
      args.code.c_str(), Counted(look.points, "point").c_str(), seconds, double(look.points) / seconds / 1e6,
      Counted(poster.how.threads, "thread").c_str(), look.seed, Visible(args.output).c_str(), look.width, look.height,
      numbers.find.lyapunov, numbers.find.dimension,
      numbers.finds_own ? numbers.words.c_str() : "this poster's own measurement; a find's own come with --from");
  const RenderFrame& f = image.frame;
  std::fprintf(stderr, "ifs-search: frame x %.17g to %.17g, y %.17g to %.17g\n", f.x0, f.x0 + f.width / f.sx,
               f.y0 - f.height / f.sy, f.y0);
  if (image.outside > 0) {
    std::fprintf(stderr, "ifs-search: %s (%.4f %%) fell outside the frame\n", Counted(image.outside, "point").c_str(),
                 100.0 * double(image.outside) / double(look.points));
  }
}

int RunRender(const RenderArgs& args) {
  // The watch comes first: a signal while the palette file is read ends
  // the command as a signal during the work does.
  SignalWatch signals;
  SignalFlag interrupted(signals);
  const std::atomic<bool>& stop = interrupted.raised();
  auto ended = [&] { return Interrupted("render", signals.Signal()); };
  Poster poster;
  std::string why;
  const bool read = ReadPoster(args, stop, poster, why);
  if (signals.Wait(0)) return ended();
  if (!read) return UsageError("render: " + why);
  ClearStaleTemporariesFor(args.output);

  const auto start = std::chrono::steady_clock::now();
  const OrbitMeasurement measurement =
      MeasureOrbit(poster.coef, Random::ForStream(poster.look.seed, 0), poster.look.frame_share);
  if (measurement.escaped) {
    std::fprintf(stderr,
                 "ifs-search: render: the orbit of %s escapes (iteration %" PRIu64 "): there is no attractor to draw\n",
                 args.code.c_str(), measurement.iterations);
    return kExitFailure;
  }
  DrawnCells drawn;
  if (!Accumulate(poster, measurement, drawn)) return kExitFailure;
  if (drawn.image.cancelled) return ended();
  if (drawn.image.counts.gave_up) {
    std::fprintf(stderr, "ifs-search: render: the orbit of %s keeps escaping; nothing written\n", args.code.c_str());
    return kExitFailure;
  }
  std::unique_ptr<ToneMap> map;
  if (!Tone(poster, drawn, map)) return kExitFailure;
  if (signals.Caught() || !map) return ended();
  std::string error;
  const CodeNumbers numbers = NumbersOf(args.code, poster.finds, measurement, poster.look.seed);
  if (!args.from.empty() && !numbers.finds_own) {
    std::fprintf(stderr, "ifs-search: render: %s is not among the finds of %s: its numbers are the poster's own\n",
                 args.code.c_str(), Quoted(args.from).c_str());
  }
  if (!WritePosterPng(args.output, *map, poster.how.threads, PosterTexts(args, poster.look, numbers), error, &stop)) {
    if (signals.Caught()) return ended();
    std::fprintf(stderr, "ifs-search: render: cannot write %s: %s\n", Quoted(args.output).c_str(), error.c_str());
    return kExitFailure;
  }
  ReportPoster(args, poster, numbers, drawn.image,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return kExitOk;
}

}  // namespace

void AddRenderCommand(CLI::App& app, Action& action) {
  auto args = std::make_shared<RenderArgs>();
  CLI::App* sub = app.add_subcommand("render", "Render a found attractor as a large PNG poster");
  sub->footer(kFooter);
  sub->add_option("CODE", args->code, "The attractor's 13-letter code: \"a\" and 12 letters A..Y")->required();
  sub->add_option("-o,--output", args->output, "The PNG file to write (replaced if it exists)")->required();
  sub->add_option("--from", args->from,
                  "A gallery folder or catalogue file holding CODE's find: the poster gives the find's own numbers "
                  "(else it measures its own orbit and says so)");
  AddSizeOption(*sub, args->look, "Image");
  AddPointsOptions(*sub, args->look, "Orbit points to accumulate, after each chain's first 1000");
  AddThreadsOption(*sub, args->threads, "The image does not depend on it");
  AddSeedOption(*sub, args->look, "Seed of the random streams (fixed default: the same bytes every run)");
  AddFrameOption(*sub, args->look,
                 "Frame the box that holds P % of the orbit's points (each side cutting off as many), or all of them");
  sub->add_flag("--stretch", args->look.look.stretch, "Fill the frame in both directions, as the search screen does");
  sub->add_option("--depth", args->look.look.depth, "Bits per sample: 8 or 16")
      ->capture_default_str()
      ->check(OneOf({"8", "16"}));
  AddColourOptions(*sub, args->look,
                   "Colouring: map (each map's share, as gradients) or run (the search's run colours)");
  AddToneOptions(*sub, args->look,
                 "Absolute brightness B (flame renderers use 4); without it the picture is exposed for itself",
                 "Background colour RRGGBB, or transparent (an RGBA PNG)");
  sub->add_flag("--engine-steps", args->engine,
                "Run the chains through the engine's step functions instead of the vector kernel (slower, same "
                "image)");
  sub->callback([args, &action] { action = [args] { return RunRender(*args); }; });
}

}  // namespace ifs::app
