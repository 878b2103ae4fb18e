// What measuring the form of every find costs the search: the same seeded
// searches run with the measures and without (SearchOptions::measure_form),
// in turns, on one core (one search by the engine's steps, then eight side
// by side in the lanes) and on every core this process may use (eight in
// lanes on each). Images are handed to a saver that drops them, so what is
// timed is the search alone and the share the measures take is the
// largest it can be. Prints the iterations per second of each and the
// loss, the best of several turns, and what one find's measures cost. The
// rates are per second of processor time (the process's, all threads
// together), which other work on a shared machine disturbs far less than
// the time on the clock; the wall-clock rate is printed beside them, and
// the loss expected from the measures' own time and the rate of finds.
//
//     form_bench [--finds N] [--turns T]

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/speaker.h"
#include "search/form_measures.h"
#include "search/search_context.h"
#include "search/search_driver.h"
#include "search/search_lanes.h"
#include "state/code.h"
#include "steps/new_candidate.h"

namespace {

using Clock = std::chrono::steady_clock;

class DropImages final : public ifs::ImageSaver {
 public:
  std::int16_t Save(ifs::ImageSave save) override {
    if (save.done) {
      ifs::ImageSaveResult result;
      result.pcx = 1;
      save.done(result);
    }
    return 1;
  }
};

class StopAfter final : public ifs::SearchListener {
 public:
  explicit StopAfter(unsigned finds) : left_(finds) {}
  bool OnAccepted(ifs::SearchContext&) override { return --left_ > 0; }

 private:
  unsigned left_;
};

// One search's devices, its listener and its context.
struct Search {
  Search(std::uint64_t seed, unsigned stream, unsigned finds, bool measure, ifs::ImageSaver& images)
      : sink(std::fopen("/dev/null", "w")), console(sink, sink), stop(finds) {
    ifs::SearchOptions options;
    options.seed = seed;
    options.stream = stream;
    options.measure_form = measure;
    ctx = std::make_unique<ifs::SearchContext>(ifs::Platform{screen, keyboard, speaker, console, images}, options);
    ctx->listener = &stop;
  }
  ~Search() { std::fclose(sink); }
  ifs::Screen screen;
  ifs::Keyboard keyboard;
  ifs::SilentSpeaker speaker;
  std::FILE* sink;
  ifs::Console console;
  StopAfter stop;
  std::unique_ptr<ifs::SearchContext> ctx;
};

struct Rate {
  double iterations = 0;  // per second of processor time
  double finds = 0;
  double wall = 0;  // iterations per second on the clock
};

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// `threads` threads of `per_thread` searches each (lanes, or the engine
// alone for a single search), every search making `finds` finds.
Rate Run(unsigned threads, unsigned per_thread, unsigned finds, bool measure, bool lanes) {
  DropImages images;
  std::vector<std::unique_ptr<Search>> searches;
  for (unsigned k = 0; k < threads * per_thread; ++k) {
    searches.push_back(std::make_unique<Search>(7, k, finds, measure, images));
  }
  const auto start = Clock::now();
  const double cpu_start = ProcessSeconds();
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      std::vector<ifs::SearchContext*> mine;
      for (unsigned k = 0; k < per_thread; ++k) mine.push_back(searches[t * per_thread + k]->ctx.get());
      ifs::LaneOptions options;
      options.engine = !lanes;
      if (mine.size() == 1 && !lanes) {
        ifs::RunSearch(*mine.front());
      } else {
        ifs::RunSearchLanes(mine, options);
      }
    });
  }
  for (std::thread& t : pool) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = ProcessSeconds() - cpu_start;
  Rate r;
  for (const auto& s : searches) {
    r.iterations += double(s->ctx->stats.iterations);
    r.finds += double(s->ctx->stats.accepted);
  }
  r.wall = r.iterations / seconds;
  r.iterations /= cpu;
  r.finds /= cpu;
  return r;
}

// `measures_us`: what one find's measures take, for the loss to expect.
void Compare(const char* name, unsigned threads, unsigned per_thread, unsigned finds, int turns, bool lanes,
             double measures_us) {
  Rate with, without;
  for (int turn = 0; turn < turns; ++turn) {
    const Rate a = Run(threads, per_thread, finds, false, lanes);
    const Rate b = Run(threads, per_thread, finds, true, lanes);
    if (a.iterations > without.iterations) without = a;
    if (b.iterations > with.iterations) with = b;
  }
  std::printf("%-34s %8.2f %8.2f %9.1f %7.2f %% %7.2f %%   %8.2f %8.2f\n", name, without.iterations / 1e6,
              with.iterations / 1e6, with.finds, 100 * (1 - with.iterations / without.iterations),
              100 * with.finds * measures_us * 1e-6, without.wall / 1e6, with.wall / 1e6);
  std::fflush(stdout);
}

// Microseconds per call of `f`, the best of several rounds.
template <class F>
double Micros(F f, int calls) {
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    for (int k = 0; k < calls; ++k) f(k);
    best = std::min(best, std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned finds = 40;
  int turns = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--finds") == 0) finds = unsigned(std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--turns") == 0) turns = std::atoi(argv[i + 1]);
  }
  cpu_set_t all;
  sched_getaffinity(0, sizeof all, &all);
  const unsigned cores = unsigned(CPU_COUNT(&all));
  const bool lanes = ifs::SearchLanesAvailable();

  // The measures of a few finds alone.
  const char* const codes[] = {"aRHRRMMHHRHWM", "aJEJMDNDWWDGH", "aCAFHABOOFXSM", "aQJUXQBXIBSGO"};
  std::vector<ifs::SearchState> states(4);
  for (std::size_t k = 0; k < states.size(); ++k) ifs::StartCandidate(states[k], *ifs::CoefficientsOf(codes[k]));
  ifs::Screen screen;
  screen.SetMode800x600();
  volatile double sink = 0;
  const double spread = Micros(
      [&](int k) {
        const auto& s = states[std::size_t(k) % 4];
        sink = ifs::Spread(s.coef, s.p1, s.code);
      },
      400);
  const double orbit = Micros(
      [&](int k) {
        const auto& s = states[std::size_t(k) % 4];
        sink = ifs::MeasureOrbit(ifs::MeasuringOrbitOf(s.coef, s.p1, s.code)).worth;
      },
      400);
  const double worth = std::max(0.0, orbit - spread);
  const double coverage = Micros([&](int) { sink = ifs::Coverage(screen); }, 400);
  const double measures = orbit + coverage;
  std::printf("one find's measures: spread %.1f us (its orbit's included), worth %.1f us more, coverage %.1f us\n",
              spread, worth, coverage);
  std::printf(
      "(cost: the loss of speed measured; expected: the finds per second of a core times the measures'\n"
      " time, what the loss would be without the noise of a shared machine)\n\n");

  // One core: the one this process started on.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  std::printf("%d finds a search, best of %d turns; images dropped\n", finds, turns);
  std::printf("%-34s %8s %8s %9s %9s %9s   %17s\n", "", "without", "with", "finds/s", "cost", "expected",
              "on the clock");
  std::printf("%-34s %8s %8s %9s %9s %9s   %8s %8s\n", "", "M it/s", "M it/s", "per core", "", "", "without", "with");
  sched_setaffinity(0, sizeof one, &one);
  Compare("one core, 1 search (engine)", 1, 1, finds, turns, false, measures);
  if (lanes) Compare("one core, 8 searches in lanes", 1, 8, finds, turns, true, measures);
  sched_setaffinity(0, sizeof all, &all);
  const std::string name = "all " + std::to_string(cores) + " cores, 8 in lanes on each";
  Compare(name.c_str(), cores, lanes ? 8 : 1, finds, turns, lanes, measures);
  return 0;
}
