// ifs-search render: a large PNG poster of one attractor.

#include <CLI/CLI.hpp>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <regex>
#include <string>
#include <thread>

#include "app/command.h"
#include "app/json.h"
#include "app/output_folder.h"
#include "platform/signal_watch.h"
#include "poster/render_image.h"
#include "poster/tone_map.h"
#include "output/png_file.h"
#include "poster/poster_png.h"
#include "state/code.h"
#include "poster/render_measure.h"

namespace ifs::app {
namespace {

constexpr std::uint32_t kMaxSide = 16384;
constexpr std::uint64_t kMaxCells = std::uint64_t{1} << 28;  // 4 GiB of cells
constexpr std::uint64_t kMaxPoints = 1'000'000'000'000;
constexpr std::uint64_t kDefaultSeed = 1;

struct RenderArgs {
  std::string code;
  std::string output;
  std::string size = "2400x1800";
  std::uint64_t points = 200'000'000;
  int supersample = 2;
  double gamma = 2.2;
  unsigned jobs = 0;
  std::uint64_t seed = kDefaultSeed;
  bool stretch = false;
  int depth = 8;
  bool engine = false;
};

const char* const kFooter = R"(
The picture: the orbit of CODE by the search's own rules (a map is drawn only
while the point and its shadow point differ, exactly as the search does),
from the search's standard start, split into independent chains that each
leave out their first 1000 points. The frame is fitted to the box of the
points the search would have plotted (iterations 1001 to 201001 of the
measurement below): square pixels, the box centred with a margin of 5 %, or
with --stretch the search screen's window (box plus 10 % on each side, x and
y scaled apart). Every pixel (every cell, with --supersample) counts its
points and sums their colours (the search's run colours through its
palette): brightness follows log(1 + count) / log(1 + largest count) to the
power 1/gamma, hue the mean colour of the pixel's points. Supersampled cells
are tone-mapped first and then averaged, K x K to a pixel.

The file carries text chunks: Title, Software, Code, Points, Seed,
"Lyapunov exponent", "Correlation dimension" and Measurement. The Lyapunov
exponent and the correlation dimension are the search's estimates for CODE:
its steps run from the standard start for 201001 iterations, drawing from
the seed's first random stream, as a search with that seed would measure
it (Measurement says so in words).

The same seed gives the same bytes, whatever --jobs. Memory: 16 bytes per
accumulated cell (width x height x K^2, at most 2^28 cells) and about 40 MB.)";

bool ParseSize(const std::string& text, std::uint32_t& width, std::uint32_t& height) {
  static const std::regex kPattern("([0-9]{1,6})[xX]([0-9]{1,6})");
  std::smatch m;
  if (!std::regex_match(text, m, kPattern)) return false;
  width = std::uint32_t(std::stoul(m[1]));
  height = std::uint32_t(std::stoul(m[2]));
  return true;
}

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

int RunRender(const RenderArgs& args) {
  if (!IsValidCode(args.code)) {
    return UsageError("render: CODE must be \"a\" followed by 12 letters from A to Y, not \"" + args.code + "\"");
  }
  std::uint32_t width = 0, height = 0;
  if (!ParseSize(args.size, width, height)) {
    return UsageError("render: --size must be WIDTHxHEIGHT in pixels, such as 2400x1800, not \"" + args.size + "\"");
  }
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
    return UsageError("render: --size " + args.size + ": each side must be 1 to " + std::to_string(kMaxSide) +
                      " pixels");
  }
  const std::uint64_t k = std::uint64_t(args.supersample);
  const std::uint64_t cells = std::uint64_t(width) * height * k * k;
  if (cells > kMaxCells) {
    return UsageError("render: --size " + args.size + " with --supersample " + std::to_string(k) + " needs " +
                      std::to_string(cells) + " cells; at most " + std::to_string(kMaxCells) +
                      " fit (lower the size or the supersampling)");
  }
  const std::filesystem::path output(args.output);
  // Whether the file can be made at all, before the work.
  if (std::string why; !UsableOutputFile(output, why)) return UsageError("render: --output: " + why);

  SignalWatch signals;  // before any thread
  SignalFlag interrupted(signals);
  const unsigned jobs = args.jobs > 0 ? args.jobs : std::max(1u, std::thread::hardware_concurrency());
  const auto start = std::chrono::steady_clock::now();
  const std::array<double, 13> coef = *CoefficientsOf(args.code);

  const OrbitMeasurement measurement = MeasureOrbit(coef, Random::ForStream(args.seed, 0));
  if (measurement.escaped) {
    std::fprintf(stderr, "ifs-search: render: the orbit of %s escapes (iteration %" PRIu64
                         "): there is no attractor to draw\n",
                 args.code.c_str(), measurement.iterations);
    return kExitFailure;
  }

  RenderRequest request;
  request.coef = coef;
  request.width = width * std::uint32_t(k);
  request.height = height * std::uint32_t(k);
  request.points = args.points;
  request.seed = args.seed;
  request.jobs = jobs;
  request.stretch = args.stretch;
  request.kernel = args.engine ? ChainKernel::kEngine : ChainKernel::kAuto;
  request.cancel = &interrupted.raised();
  const OrbitBox box{measurement.xmin, measurement.xmax, measurement.ymin, measurement.ymax};

  RenderedImage image;
  ProgressBar bar(args.points);
  try {
    image = RenderImage(request, box, [&bar](std::uint64_t done) { bar.Update(done); });
  } catch (const std::bad_alloc&) {
    bar.Finish();
    std::fprintf(stderr, "ifs-search: render: not enough memory for %" PRIu64 " cells\n", cells);
    return kExitFailure;
  }
  bar.Finish();
  if (image.cancelled) return Interrupted("render", signals.Signal());
  if (image.counts.gave_up) {
    std::fprintf(stderr, "ifs-search: render: the orbit of %s keeps escaping; nothing written\n", args.code.c_str());
    return kExitFailure;
  }

  const PngTexts texts = {
      {png_key::kTitle, args.code},
      {png_key::kSoftware, "ifs-search render"},
      {png_key::kCode, args.code},
      {png_key::kPoints, std::to_string(args.points)},
      {png_key::kSeed, std::to_string(args.seed)},
      {png_key::kLyapunov, JsonNumber(measurement.lyap)},
      {png_key::kDimension, JsonNumber(measurement.dim)},
      {png_key::kMeasurement, "the search's estimates after " + std::to_string(measurement.iterations) +
                          " iterations from the standard start, random stream 0 of the seed"},
  };
  ToneOptions tone;
  tone.supersample = args.supersample;
  tone.gamma = args.gamma;
  tone.depth = args.depth;
  std::string error;
  if (!WritePosterPng(output, *image.cells, tone, jobs, texts, error, &interrupted.raised())) {
    if (signals.Caught()) return Interrupted("render", signals.Signal());
    std::fprintf(stderr, "ifs-search: render: cannot write %s: %s\n", args.output.c_str(), error.c_str());
    return kExitFailure;
  }

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr,
               "ifs-search: %s: %" PRIu64 " points in %.2f s (%.1f M points/s, %u threads, seed %" PRIu64
               ") -> %s, %u x %u, Lyapunov %.6f, dimension %.6f\n",
               args.code.c_str(), args.points, seconds, double(args.points) / seconds / 1e6, jobs, args.seed,
               args.output.c_str(), width, height, measurement.lyap, measurement.dim);
  const RenderFrame& f = image.frame;
  std::fprintf(stderr, "ifs-search: frame x %.17g to %.17g, y %.17g to %.17g\n", f.x0, f.x0 + f.width / f.sx,
               f.y0 - f.height / f.sy, f.y0);
  if (image.outside > 0) {
    std::fprintf(stderr, "ifs-search: %" PRIu64 " points (%.4f %%) fell outside the frame\n", image.outside,
                 100.0 * double(image.outside) / double(args.points));
  }
  return kExitOk;
}

}  // namespace

void AddRenderCommand(CLI::App& app, Action& action) {
  auto args = std::make_shared<RenderArgs>();
  CLI::App* sub = app.add_subcommand("render", "Render a found attractor as a large PNG poster");
  sub->footer(kFooter);
  sub->add_option("CODE", args->code, "The attractor's 13-letter code: \"a\" and 12 letters A..Y")->required();
  sub->add_option("-o,--output", args->output, "The PNG file to write (replaced if it exists)")->required();
  sub->add_option("--size", args->size, "Image size in pixels, WIDTHxHEIGHT, each side 1 to 16384")
      ->capture_default_str();
  sub->add_option("--points", args->points, "Orbit points to accumulate, after each chain's first 1000")
      ->capture_default_str()
      ->check(CLI::Range(std::uint64_t{1}, kMaxPoints));
  sub->add_option("--supersample", args->supersample, "Cells per pixel along each side, K (1 to 8), box-filtered")
      ->capture_default_str()
      ->check(CLI::Range(1, 8));
  sub->add_option("--gamma", args->gamma, "Gamma of the brightness curve (0.1 to 10)")
      ->capture_default_str()
      ->check(CLI::Range(0.1, 10.0));
  sub->add_option("--jobs", args->jobs, "Threads; 0 for one per core. The image does not depend on it")
      ->capture_default_str()
      ->check(CLI::Range(0u, 1024u));
  sub->add_option("--seed", args->seed, "Seed of the random streams (fixed default: the same bytes every run)")
      ->capture_default_str();
  sub->add_flag("--stretch", args->stretch, "Fill the frame in both directions, as the search screen does");
  sub->add_option("--depth", args->depth, "Bits per sample: 8 or 16")
      ->capture_default_str()
      ->check(CLI::IsMember({8, 16}));
  sub->add_flag("--engine-steps", args->engine,
                "Run the chains through the engine's step functions instead of the vector kernel (slower, same "
                "image)");
  sub->callback([args, &action] { action = [args] { return RunRender(*args); }; });
}

}  // namespace ifs::app
