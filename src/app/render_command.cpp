// ifs-search render: a large PNG poster of one attractor.

#include <CLI/CLI.hpp>
#include <unistd.h>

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
#include "app/number_check.h"
#include "app/output_folder.h"
#include "app/picture_options.h"
#include "app/poster_options.h"
#include "output/json.h"
#include "output/png_file.h"
#include "platform/cores.h"
#include "platform/signal_watch.h"
#include "platform/visible_text.h"
#include "poster/density_estimate.h"
#include "poster/poster_png.h"
#include "poster/render_image.h"
#include "poster/render_measure.h"
#include "poster/tone_map.h"
#include "search/find_texts.h"
#include "state/code.h"

namespace ifs::app {
namespace {

constexpr std::uint64_t kDefaultSeed = 1;

struct RenderArgs {
  std::string code;
  std::string output;
  std::string size = "2400x1800";
  std::uint64_t points = 200'000'000;
  int supersample = 2;
  unsigned jobs = 0;
  std::uint64_t seed = kDefaultSeed;
  bool stretch = false;
  int depth = 8;
  bool engine = false;
  ColourArgs colour{.colour = "run"};
  ToneArgs tone;
  std::string frame = "99.5";
};

const char* const kFooter = R"(
The picture: the orbit of CODE by the search's own rules (a map is drawn only
while the point and its shadow point differ, exactly as the search does),
from the search's standard start, split into independent chains that each
leave out their first 1000 points. The frame is fitted to the box that
holds the bulk of the points the search would have plotted (iterations 1001
to 201001 of the measurement below): --frame P keeps P % of them (99.5 by
default), each side of the box cutting off as many, so that the rays of an
attractor that reaches far out from a small core run off the edges;
--frame all keeps every one. Square pixels, the box centred with a margin of
5 %, or with --stretch the search screen's window (box plus 10 % on each
side, x and y scaled apart). Every pixel (every cell, with --supersample) counts its
points and sums their colours. The colour of a point: with --colour run
(the default) the search's run colour, with --colour map a colour
coordinate c in [0, 1] that each map moves toward its own end, c <- s x ci +
(1 - s) x c (map 1 toward 0, map 2 toward 1, s = --colour-speed), so the
picture shows which maps made each part as gradients; either picks its entry
of --palette (run colour 1..254, or entry floor(256 c)). Brightness
follows log(1 + count) / log(1 + largest count), or with --brightness B the
absolute B x 268/256 x log(1 + count / (points x cell area)), to the power
1/gamma; the hue is the mean colour of the pixel's points (in the run
colouring scaled to its brightest channel); --vibrancy 1 keeps the hue at
that brightness, 0 gamma-corrects each channel alone. Supersampled cells
are tone-mapped first and then averaged, K x K to a pixel; the background
shows through as the density falls (--background transparent: an RGBA PNG
whose alpha is that coverage).

--estimator R smooths sparse regions: each cell's count and colours are
spread by a normalised kernel of radius R x K cells at one point, shrinking
as count^-0.4 to a floor of one cell, where dense detail stays as it is.

The file carries text chunks: Title, Software, Code, Points, Seed,
"Lyapunov exponent", "Correlation dimension", Measurement, Coverage, Spread
and Balance. The Lyapunov exponent, the correlation dimension and the
measures of form are the search's for CODE: its steps run from the standard
start for 201001 iterations, drawing from the seed's first random stream,
as a search with that seed would measure it (Measurement says so in words).

The same seed gives the same bytes, whatever --jobs. Memory: 16 bytes per
accumulated cell (width x height x K^2, at most 2^28 cells), 32 with
--estimator, and about 40 MB.)";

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
struct PosterPlan {
  std::array<double, 13> coef{};
  std::uint32_t width = 0, height = 0;  // pixels
  std::uint64_t supersample = 1;
  std::uint64_t cells = 0;
  PosterPalette palette;
  Background background;
  bool map_colouring = false;
  unsigned jobs = 1;
  double frame_share = kDefaultFrameShare;  // of the plotted points
};

// Every option checked and the palette read (its file, if it is one, until
// `stop`); false with the reason, nothing written.
bool PlanPoster(const RenderArgs& args, const std::atomic<bool>& stop, PosterPlan& plan, std::string& why) {
  if (!PosterCode(args.code, why)) return false;
  if (!PosterSize(args.size, plan.width, plan.height, why)) return false;
  plan.supersample = std::uint64_t(args.supersample);
  plan.cells = std::uint64_t(plan.width) * plan.height * plan.supersample * plan.supersample;
  if (plan.cells > kMaxCells) {
    why = "--size " + args.size + " with --supersample " + std::to_string(plan.supersample) + " needs " +
          std::to_string(plan.cells) + " cells; at most " + std::to_string(kMaxCells) +
          " fit (lower the size or the supersampling)";
    return false;
  }
  plan.map_colouring = args.colour.colour == "map";
  std::optional<PosterPalette> palette =
      ChoosePalette(args.colour.palette, args.colour.palette_file, plan.map_colouring, why, &stop);
  if (!palette) return false;
  plan.palette = std::move(*palette);
  const std::optional<Background> background = ParseBackground(args.tone.background);
  if (!background) {
    why = "--background must be a colour RRGGBB in hex, such as 102040, or \"transparent\", not " +
          Quoted(args.tone.background);
    return false;
  }
  plan.background = *background;
  if (!PosterFrameShare(args.frame, plan.frame_share, why)) return false;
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
  plan.coef = *CoefficientsOf(args.code);
  plan.jobs = args.jobs > 0 ? args.jobs : UsableCores();
  return true;
}

// The chains' work: every cell, at the supersampling.
RenderRequest RequestFor(const RenderArgs& args, const PosterPlan& plan, const std::atomic<bool>& cancel) {
  RenderRequest request;
  request.coef = plan.coef;
  request.width = plan.width * std::uint32_t(plan.supersample);
  request.height = plan.height * std::uint32_t(plan.supersample);
  request.points = args.points;
  request.seed = args.seed;
  request.jobs = plan.jobs;
  request.stretch = args.stretch;
  request.kernel = args.engine ? ChainKernel::kEngine : ChainKernel::kAuto;
  request.palette = plan.palette.entries;
  request.map_colouring = plan.map_colouring;
  request.colour_speed = args.colour.colour_speed;
  request.cancel = &cancel;
  return request;
}

// The cells of the poster, with the progress bar; false (said on stderr)
// when they do not fit in memory.
bool Accumulate(const RenderArgs& args, const PosterPlan& plan, const OrbitMeasurement& m,
                const std::atomic<bool>& cancel, RenderedImage& image) {
  ProgressBar bar(args.points);
  try {
    image = RenderImage(RequestFor(args, plan, cancel), m.frame, [&bar](std::uint64_t done) { bar.Update(done); });
  } catch (const std::bad_alloc&) {
    bar.Finish();
    std::fprintf(stderr, "ifs-search: render: not enough memory for %" PRIu64 " cells\n", plan.cells);
    return false;
  }
  bar.Finish();
  return true;
}

// The cells brought to pixels: the tone map, through a density estimate
// with --estimator.
struct TonedPoster {
  std::unique_ptr<DensityEstimate> estimate;
  std::unique_ptr<ToneMap> map;
};

ToneOptions ToneFor(const RenderArgs& args, const PosterPlan& plan, const RenderedImage& image) {
  ToneOptions tone;
  tone.supersample = args.supersample;
  tone.gamma = args.tone.gamma;
  tone.depth = args.depth;
  tone.vibrancy = args.tone.vibrancy;
  tone.brightness = args.tone.brightness;
  tone.cells_per_point = image.frame.sx * image.frame.sy / double(args.points);
  tone.mean_hue = plan.map_colouring;
  tone.full = plan.palette.full;
  tone.background = plan.background.colour;
  tone.transparent = plan.background.transparent;
  return tone;
}

// False (said on stderr) when the density estimate does not fit in memory;
// with `stop` set on the way the estimate is unfinished.
bool Tone(const RenderArgs& args, const PosterPlan& plan, RenderedImage& image, const std::atomic<bool>& stop,
          TonedPoster& toned) {
  const ToneOptions tone = ToneFor(args, plan, image);
  try {
    if (args.tone.estimator > 0) {
      toned.estimate =
          std::make_unique<DensityEstimate>(*image.cells, args.tone.estimator * double(plan.supersample), plan.jobs, &stop);
      image.cells.reset();  // the estimate alone is tone-mapped
      toned.map = std::make_unique<ToneMap>(*toned.estimate, tone);
    } else {
      toned.map = std::make_unique<ToneMap>(*image.cells, tone, image.cells->MaxCount(plan.jobs));
    }
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "ifs-search: render: not enough memory for the density estimate of %" PRIu64 " cells\n",
                 plan.cells);
    return false;
  }
  return true;
}

PngTexts PosterTexts(const RenderArgs& args, const OrbitMeasurement& m) {
  PngTexts texts = {
      {png_key::kTitle, args.code},
      {png_key::kSoftware, "ifs-search render"},
      {png_key::kCode, args.code},
      {png_key::kPoints, std::to_string(args.points)},
      {png_key::kSeed, std::to_string(args.seed)},
      {png_key::kLyapunov, JsonNumber(m.lyap)},
      {png_key::kDimension, JsonNumber(m.dim)},
      {png_key::kMeasurement, "the search's estimates after " + std::to_string(m.iterations) +
                                  " iterations from the standard start, random stream 0 of the seed"},
  };
  if (m.form) AddFormTexts(*m.form, texts);
  return texts;
}

// What was made, on stderr.
void ReportPoster(const RenderArgs& args, const PosterPlan& plan, const OrbitMeasurement& m,
                  const RenderedImage& image, double seconds) {
  std::fprintf(stderr,
               "ifs-search: %s: %" PRIu64 " points in %.2f s (%.1f M points/s, %u threads, seed %" PRIu64
               ") -> %s, %u x %u, Lyapunov %.6f, dimension %.6f\n",
               args.code.c_str(), args.points, seconds, double(args.points) / seconds / 1e6, plan.jobs, args.seed,
               Visible(args.output).c_str(), plan.width, plan.height, m.lyap, m.dim);
  const RenderFrame& f = image.frame;
  std::fprintf(stderr, "ifs-search: frame x %.17g to %.17g, y %.17g to %.17g\n", f.x0, f.x0 + f.width / f.sx,
               f.y0 - f.height / f.sy, f.y0);
  if (image.outside > 0) {
    std::fprintf(stderr, "ifs-search: %" PRIu64 " points (%.4f %%) fell outside the frame\n", image.outside,
                 100.0 * double(image.outside) / double(args.points));
  }
}

int RunRender(const RenderArgs& args) {
  // The watch comes first: a signal while the palette file is read ends
  // the command as a signal during the work does.
  SignalWatch signals;
  SignalFlag interrupted(signals);
  const std::atomic<bool>& stop = interrupted.raised();
  auto ended = [&] { return Interrupted("render", signals.Signal()); };
  PosterPlan plan;
  std::string why;
  const bool planned = PlanPoster(args, stop, plan, why);
  if (signals.Wait(0)) return ended();
  if (!planned) return UsageError("render: " + why);

  const auto start = std::chrono::steady_clock::now();
  const OrbitMeasurement measurement = MeasureOrbit(plan.coef, Random::ForStream(args.seed, 0), plan.frame_share);
  if (measurement.escaped) {
    std::fprintf(stderr, "ifs-search: render: the orbit of %s escapes (iteration %" PRIu64
                         "): there is no attractor to draw\n",
                 args.code.c_str(), measurement.iterations);
    return kExitFailure;
  }
  RenderedImage image;
  if (!Accumulate(args, plan, measurement, stop, image)) return kExitFailure;
  if (image.cancelled) return ended();
  if (image.counts.gave_up) {
    std::fprintf(stderr, "ifs-search: render: the orbit of %s keeps escaping; nothing written\n", args.code.c_str());
    return kExitFailure;
  }
  TonedPoster toned;
  if (!Tone(args, plan, image, stop, toned)) return kExitFailure;
  if (signals.Caught()) return ended();
  std::string error;
  if (!WritePosterPng(args.output, *toned.map, plan.jobs, PosterTexts(args, measurement), error, &stop)) {
    if (signals.Caught()) return ended();
    std::fprintf(stderr, "ifs-search: render: cannot write %s: %s\n", Quoted(args.output).c_str(), error.c_str());
    return kExitFailure;
  }
  ReportPoster(args, plan, measurement, image,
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
  AddSizeOption(*sub, args->size, "Image");
  AddPointsOptions(*sub, args->points, args->supersample, "Orbit points to accumulate, after each chain's first 1000");
  AddJobsOption(*sub, args->jobs, "The image does not depend on it");
  AddSeedOption(*sub, args->seed, "Seed of the random streams (fixed default: the same bytes every run)");
  AddFrameOption(*sub, args->frame,
                 "Frame the box that holds P % of the orbit's points (each side cutting off as many), or all of them");
  sub->add_flag("--stretch", args->stretch, "Fill the frame in both directions, as the search screen does");
  sub->add_option("--depth", args->depth, "Bits per sample: 8 or 16")
      ->capture_default_str()
      ->check(WholeNumber(0))
      ->check(CLI::IsMember({8, 16}));
  AddColourOptions(*sub, args->colour,
                   "Colouring: run (the search's run colours) or map (each map's share, as gradients)");
  AddToneOptions(*sub, args->tone,
                 "Absolute brightness B (flame renderers use 4); without it the densest cell is full brightness",
                 "Background colour RRGGBB, or transparent (an RGBA PNG)");
  sub->add_flag("--engine-steps", args->engine,
                "Run the chains through the engine's step functions instead of the vector kernel (slower, same "
                "image)");
  sub->callback([args, &action] { action = [args] { return RunRender(*args); }; });
}

}  // namespace ifs::app
