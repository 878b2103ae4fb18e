// The search loop on one core, beside a yardstick: one plain function that
// does the same arithmetic (chaos step, shadow step with its square root and
// logarithm, dimension step, bounds, plot arithmetic into a byte array, the
// same generator) without the search's structure. Both run the same seed to
// the same number of finds, so they do exactly the same iterations; the
// search is checked to have met the same candidates and finds. Beyond the
// arithmetic the search also draws its title and captions and saves every
// find (here into a temporary directory); the yardstick does neither.

#include <sched.h>
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "output/queued_image_saver.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/speaker.h"
#include "search/search_context.h"
#include "search/search_driver.h"
#include "state/random.h"

namespace {

using ifs::Random;
using ld = long double;

constexpr std::uint64_t kSeed = 2;
constexpr int kFinds = 5;  // about a million iterations from seed 2

struct Work {
  std::uint64_t iterations = 0;
  std::uint64_t candidates = 0;
  std::uint64_t set_ups = 0;  // candidates that reached iteration 1000
  std::uint64_t accepted = 0;
  std::vector<std::string> codes;  // of the finds
};

// A fresh directory for the images, removed at exit.
class ImageDir {
 public:
  explicit ImageDir(const char* base) {
    std::string pattern = std::string(base) + "/ifs-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ImageDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

const char* TempBase() {
  const char* t = std::getenv("TMPDIR");
  return t != nullptr && *t != '\0' ? t : "/tmp";
}

// --------------------------------------------------------------- the search

class StopAfter final : public ifs::SearchListener {
 public:
  explicit StopAfter(Work& work) : work_(work) {}
  bool OnAccepted(ifs::SearchContext& ctx) override {
    work_.codes.push_back(ctx.s.code);
    return int(work_.codes.size()) < kFinds;
  }

 private:
  Work& work_;
};

// The image writer as the program has it: one thread, free to run on any
// core while the search keeps to its own.
std::unique_ptr<ifs::QueuedImageSaver> ImageWriter() {
  cpu_set_t mine, any;
  sched_getaffinity(0, sizeof mine, &mine);
  CPU_ZERO(&any);
  for (int c = 0; c < CPU_SETSIZE; ++c) CPU_SET(c, &any);
  sched_setaffinity(0, sizeof any, &any);
  auto writer = std::make_unique<ifs::QueuedImageSaver>(1);
  sched_setaffinity(0, sizeof mine, &mine);
  return writer;
}

// RunSearch itself, headless, silent, the keyboard paced as the program
// paces it, the images saved into `dir` and all of them written before the
// run counts as done.
Work RunTheSearch(const std::filesystem::path& dir) {
  Work work;
  ifs::Screen screen;
  ifs::Keyboard keyboard;
  ifs::SilentSpeaker speaker;
  std::FILE* sink = std::fopen("/dev/null", "w");
  ifs::Console console(sink, sink);
  const auto images = ImageWriter();
  ifs::SearchOptions options;
  options.seed = kSeed;
  options.output_dir = dir;
  ifs::SearchContext ctx({screen, keyboard, speaker, console, *images}, options);
  StopAfter stop(work);
  ctx.listener = &stop;
  ifs::RunSearch(ctx);
  images->Finish();
  std::fclose(sink);
  work.iterations = ctx.stats.iterations;
  work.candidates = ctx.stats.candidates;
  work.accepted = ctx.stats.accepted;
  return work;
}

// ------------------------------------------------------------ the yardstick

std::string CodeOf(const double* coef) {
  std::string code = "a";
  for (int i = 1; i <= 12; ++i) code += char(int(std::nearbyint(ld(coef[i]) * 10 + 77)));
  return code;
}

inline std::int16_t Fold(int colour) {
  int rem = (254 + colour) % 254;
  if (rem < 0) rem += 254;
  return std::int16_t(1 + rem);
}

// How the plot rounds a coordinate to its column or row: with one lrint, as
// the search does (nearest, ties to even under the default rounding mode,
// straight into an integer), or with nearbyint and a conversion, which gives
// the same pixels but saves and restores the floating-point environment on
// every call and switches the control word for the conversion.
enum class Rounding { kNearbyint, kLrint };

template <Rounding kRounding>
inline std::int16_t ToPixel(ld v) {
  if constexpr (kRounding == Rounding::kLrint) {
    return std::int16_t(std::lrint(v));
  } else {
    return std::int16_t(std::nearbyint(v));
  }
}

// Everything in one function and in locals; the candidates, their orbits,
// estimates and verdicts are those of the search.
template <Rounding kRounding = Rounding::kLrint>
Work Yardstick(std::uint8_t* pixels) {
  const double tenth = double(0.1f), start = double(0.05f), offset = double(0.00001f);
  const double bits = double(0.721347f), rate = double(0.02f), large = double(0.001f), small = double(0.00001f);
  const double log10e = double(0.434294f), lyap_max = -double(0.2f);
  Work work;
  Random rng = Random::ForStream(kSeed, 0);
  double coef[13] = {};
  std::int16_t run1 = 0, run2 = 0, colour = 0, mapofs = 0;
  double dim = 0;
  while (work.codes.size() < std::size_t(kFinds)) {
    // A new candidate.
    double x = start, y = start;
    double xe = double(ld(x) + offset), ye = y;
    double det1, det2;
    for (;;) {
      for (int i = 1; i <= 12; ++i) coef[i] = (int(std::floor(25 * ld(rng.Uniform()))) - 12) * tenth;
      det1 = double(std::fabs(ld(coef[1]) * coef[4] - ld(coef[2]) * coef[3]));
      det2 = double(std::fabs(ld(coef[7]) * coef[10] - ld(coef[8]) * coef[9]));
      if (!(ld(det1) + det2 == 0) && !(det1 > 1) && !(det2 > 1)) break;
    }
    const double p1 = double(det1 / (ld(det1) + det2));
    double lsum = 0, n = 1, nsmall = 0, nlarge = 0;
    double xmin = 1e6, xmax = -1e6, ymin = 1e6, ymax = -1e6;
    double xl = 0, xh = 0, yl = 0, yh = 0, d2max = 0, xp = 0, yp = 0;
    ++work.candidates;

    for (;;) {
      // Chaos step.
      if (x != xe) {
        if (rng.Uniform() > p1) {
          mapofs = 6;
          run2 = std::int16_t(run2 + 1);
          run1 = 170;
          colour = run2;
        } else {
          mapofs = 0;
          run1 = std::int16_t(run1 + 1);
          run2 = 85;
          colour = run1;
        }
      }
      colour = Fold(colour);
      const double* c = coef + mapofs;
      const double xnew = double((ld(x) * c[1] + ld(y) * c[2]) + c[5]);
      const double ynew = double((ld(x) * c[3] + ld(y) * c[4]) + c[6]);

      // Bounds.
      if (n >= 100 && n <= 1000) {
        if (x < xmin) xmin = x;
        if (x > xmax) xmax = x;
        if (y < ymin) ymin = y;
        if (y > ymax) ymax = y;
      }

      // Plot.
      if (n == 1000) {
        std::memset(pixels, 0, 800 * 600);
        const double dx = double((ld(xmax) - xmin) * tenth);
        const double dy = double((ld(ymax) - ymin) * tenth);
        xl = double(ld(xmin) - dx);
        xh = double(ld(xmax) + dx);
        yl = double(ld(ymin) - dy);
        yh = double(ld(ymax) + dy);
        ++work.set_ups;
      }
      if (xl < x && x < xh && yl < y && y < yh && n > 1000) {
        const std::int16_t px = ToPixel<kRounding>((ld(x) - xl) * 799 / (ld(xh) - xl));
        const std::int16_t py = ToPixel<kRounding>((ld(yh) - y) * 599 / (ld(yh) - yl));
        if (std::uint16_t(px) < 800 && std::uint16_t(py) < 600) pixels[py * 800 + px] = std::uint8_t(colour);
      }

      // Shadow step: the same map applied to the shadow point.
      const double xs = xe, ys = ye;
      colour = Fold(colour);
      const double xn2 = double((ld(xs) * c[1] + ld(ys) * c[2]) + c[5]);
      const double yn2 = double((ld(xs) * c[3] + ld(ys) * c[4]) + c[6]);
      const double sepx = double(ld(xn2) - xnew);
      const double sepy = double(ld(yn2) - ynew);
      const double sep2 = double(ld(sepx) * sepx + ld(sepy) * sepy);
      const double growth = double(ld(sep2) * 1e10);
      if (growth > 0) {
        const double rescale = double(1.0L / std::sqrt(ld(growth)));
        xe = double((ld(xn2) - xnew) * rescale + xnew);
        ye = double((ld(yn2) - ynew) * rescale + ynew);
        lsum = double(std::log(ld(growth)) + lsum);
      } else {
        xe = double(ld(xnew) + offset);
        ye = ynew;
      }
      const double lyap = double((ld(lsum) * bits) / n);

      // Dimension step, measured from where the shadow point was.
      if (n >= 200) {
        if (n == 200) {
          d2max = double((ld(xmax) - xmin) * (ld(xmax) - xmin) + (ld(ymax) - ymin) * (ld(ymax) - ymin));
          xp = xs;
          yp = ys;
        } else if (rng.Uniform() < rate) {
          xp = xs;
          yp = ys;
        }
        const double dx = double(ld(xnew) - xp);
        const double dy = double(ld(ynew) - yp);
        const double dist2 = double(ld(dx) * dx + ld(dy) * dy);
        if (dist2 < ld(d2max) * large) nlarge = nlarge + 1;
        if (dist2 < ld(d2max) * small) {
          nsmall = nsmall + 1;
          dim = double(std::log(ld(nlarge) / nsmall) * log10e);
        }
      }

      // Verdict, and the advance.
      const bool accept = n > 201000;
      const bool escaped = std::fabs(ld(xnew)) + std::fabs(ynew) > 1e6;
      const bool rejected = n > 998 && ((dim < 1) | (lyap > lyap_max));
      x = xnew;
      y = ynew;
      n = n + 1;
      ++work.iterations;
      if (accept) {
        ++work.accepted;
        work.codes.push_back(CodeOf(coef));
      }
      if (accept || escaped || rejected) break;
    }
  }
  return work;
}

// ------------------------------------------------------------- benchmarks

void Count(benchmark::State& state, const Work& one) {
  const double rounds = double(state.iterations());
  state.counters["iterations"] = benchmark::Counter(double(one.iterations) * rounds, benchmark::Counter::kIsRate);
  state.counters["candidates"] = benchmark::Counter(double(one.candidates) * rounds, benchmark::Counter::kIsRate);
  state.counters["finds"] = benchmark::Counter(double(one.accepted) * rounds, benchmark::Counter::kIsRate);
}

Work& Reference() {
  static Work work = [] {
    std::vector<std::uint8_t> pixels(800 * 600);
    return Yardstick(pixels.data());
  }();
  return work;
}

// The search, its images saved into a temporary directory on `base`.
void SearchIntoDir(benchmark::State& state, const char* base) {
  ImageDir dir(base);
  if (dir.path().empty()) {
    state.SkipWithError("cannot make a temporary directory");
    return;
  }
  Work one;
  for (auto _ : state) one = RunTheSearch(dir.path());
  if (one.codes != Reference().codes || one.iterations != Reference().iterations ||
      one.candidates != Reference().candidates) {
    state.SkipWithError("the search and the yardstick did different work");
    return;
  }
  Count(state, one);
}

void BM_Search(benchmark::State& state) { SearchIntoDir(state, TempBase()); }

// The same with the images in memory (tmpfs): what is left is the loop.
void BM_SearchImagesInMemory(benchmark::State& state) {
  if (!std::filesystem::is_directory("/dev/shm")) {
    state.SkipWithError("no /dev/shm");
    return;
  }
  SearchIntoDir(state, "/dev/shm");
}

void BM_Yardstick(benchmark::State& state) {
  std::vector<std::uint8_t> pixels(800 * 600);
  Work one;
  for (auto _ : state) {
    one = Yardstick(pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
  Count(state, one);
  state.counters["set_ups"] = double(one.set_ups);
}

// The yardstick with the plot's rounding done by nearbyint: same pixels,
// same finds; the difference is what that rounding would cost.
void BM_YardstickRoundingByNearbyint(benchmark::State& state) {
  std::vector<std::uint8_t> pixels(800 * 600), reference(800 * 600);
  Work one;
  for (auto _ : state) {
    one = Yardstick<Rounding::kNearbyint>(pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
  Yardstick(reference.data());
  if (pixels != reference || one.codes != Reference().codes || one.iterations != Reference().iterations) {
    state.SkipWithError("nearbyint gave other pixels or other finds");
    return;
  }
  Count(state, one);
}

BENCHMARK(BM_Yardstick)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Search)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SearchImagesInMemory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_YardstickRoundingByNearbyint)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Prints the runs as usual and remembers each one's iteration rate, for the
// ratio at the end.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const auto it = run.counters.find("iterations");
      if (it != run.counters.end()) rates_[run.run_name.function_name] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    const auto disk = rates_.find("BM_Search");
    const auto memory = rates_.find("BM_SearchImagesInMemory");
    if (disk != rates_.end() && memory != rates_.end()) {
      std::printf("images on disk: %.3f of the speed with images in memory\n", disk->second / memory->second);
    }
    const auto yard = rates_.find("BM_Yardstick");
    if (yard == rates_.end()) return;
    for (const auto& [name, rate] : rates_) {
      if (name == yard->first) continue;
      std::printf("%-26s %6.3f M iterations/s, %5.1f %% of the yardstick (%.3f M/s)\n", name.c_str(), rate / 1e6,
                  100 * rate / yard->second, yard->second / 1e6);
    }
  }

 private:
  std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  // One core: stay on the one the program started on.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
