// The search: the program without a subcommand.

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/backend.h"
#include "app/command.h"
#include "app/number_check.h"
#include "app/find_reporter.h"
#include "output/json.h"
#include "app/output_folder.h"
#include "app/progress.h"
#include "search/picks.h"
#include "app/run_board.h"
#include "app/search_gallery.h"
#include "plan/search_plan.h"
#include "app/search_threads.h"
#include "plan/thread_shares.h"
#include "platform/cores.h"
#include "app/terminal_lines.h"
#include "app/watching.h"
#include "gallery/thumbnail.h"
#include "output/queued_image_saver.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/signal_watch.h"
#include "platform/speaker.h"
#include "platform/terminal_input.h"
#include "search/search_context.h"
#include "search/search_driver.h"
#include "search/search_lanes.h"
#include "search/run_summary.h"

namespace ifs::app {
namespace {

constexpr unsigned kMaxJobs = 1024;
// Threads that write the finds' files for several searches; the saves of
// one search always go to the same one, so its records keep their order.
constexpr unsigned kMaxWriters = 8;

struct SearchCommandOptions {
  std::optional<std::uint64_t> seed;
  std::optional<std::uint64_t> count;
  std::string output = ".";
  bool png = false;
  bool quiet = false;
  bool json = false;
  unsigned jobs = 1;
  bool window = false;
  bool headless = false;
  double rate = 0;
  double pause = 0;
  std::string shard;  // "I/N", or empty
  Picks picks;
  bool gallery = false;
  bool engine_steps = false;
};

struct RunTotals {
  SearchStats stats;
  double seconds = 0;
};

void PrintSummary(const SearchCommandOptions& o, const RunArguments& args, const RunTotals& t, TerminalLines& lines) {
  RunSummary summary;
  summary.stats = t.stats;
  summary.seconds = t.seconds;
  summary.seed = args.seed;
  summary.jobs = args.jobs;
  summary.shard = args.shard.text();
  summary.count = args.count;
  if (o.json) {
    lines.Record(SummaryRecordJson(summary));
  } else {
    lines.Message(SummaryText(summary));
  }
}

// What the records of a planned search say, and when it stops finding.
ReportOptions ReportOptionsFor(const SearchCommandOptions& o, const PlannedSearch& planned) {
  ReportOptions ro;
  ro.json = o.json;
  ro.png = o.png;
  ro.output_dir = o.output;
  ro.quota = planned.quota;
  return ro;
}

// One search on this thread, with the window where there is one.
int RunOne(const SearchCommandOptions& o, std::uint64_t seed, const Thresholds& bounds, const PlannedSearch& planned,
           SignalWatch& signals, TerminalLines& lines, LiveGallery* gallery, RunTotals& totals) {
  Screen screen;
  BackendOptions bo;
  bo.choice = o.window ? BackendChoice::kWindow : o.headless ? BackendChoice::kHeadless : BackendChoice::kDefault;
  bo.quiet = o.quiet;
  Backend backend = MakeBackend(bo, screen, o.output);
  SilentSpeaker silent;
  Speaker* speaker = o.quiet ? static_cast<Speaker*>(&silent) : backend.speaker.get();

  TerminalInput terminal;
  Keyboard::Pacing pacing;
  if (o.rate > 0) pacing.calls_per_check = 64;
  Keyboard keyboard(pacing);
  Console console;
  QueuedImageSaver images(1);
  RunBoard board(1);
  SearchOptions so;
  so.seed = seed;
  so.stream = planned.stream;
  so.output_dir = o.output;
  so.thresholds = bounds;
  SearchContext ctx({screen, keyboard, *speaker, console, images}, so);

  CounterPublisher publisher(ctx, board.job(0));
  if (backend.follow) backend.follow(ctx, board);
  ProgressLine progress(board, lines);
  std::vector<EventSource*> live;  // what must keep running during a wait
  if (backend.events) live.push_back(backend.events.get());
  live.push_back(&terminal);
  live.push_back(&signals);
  for (EventSource* s : live) keyboard.AddSource(s);
  keyboard.AddSource(&publisher);
  keyboard.AddSource(&progress);
  std::optional<RateCap> cap;
  if (o.rate > 0) {
    cap.emplace(ctx, o.rate, live);
    keyboard.AddSource(&*cap);
  }

  ReportOptions ro = ReportOptionsFor(o, planned);
  ro.pause_seconds = o.pause;
  FindReporter reporter(ro, 0, lines, board, console);
  reporter.SetPauseSources(live);
  ctx.listener = gallery != nullptr ? &gallery->Listen(0, reporter) : &reporter;

  const int rc = RunSearch(ctx);
  images.Finish();  // every find's files written and its record printed
  lines.EndStatus();
  totals.stats += ctx.stats;
  return rc;
}

// `jobs` searches, each on its own in-memory screen and random stream, on
// threads of search lanes (or one thread each with the engine's steps);
// this thread watches the keyboard, the signals and the progress.
int RunMany(const SearchCommandOptions& o, std::uint64_t seed, const Thresholds& bounds,
            const std::vector<PlannedSearch>& plan, bool lanes, unsigned cores, SignalWatch& signals,
            TerminalLines& lines, LiveGallery* gallery, RunTotals& totals) {
  unsigned jobs = 0;  // places on the board: every planned job's, those left out included
  for (const PlannedSearch& planned : plan) jobs = std::max(jobs, planned.job + 1);
  struct Job {
    Screen screen;
    SilentSpeaker speaker;
    Keyboard keyboard;
    Console console;
    std::unique_ptr<SearchContext> ctx;
    std::unique_ptr<StopFlagSource> stop;
    std::unique_ptr<CounterPublisher> publisher;
    std::unique_ptr<FindReporter> reporter;
  };
  std::atomic<bool> stop{false};
  QueuedImageSaver images(std::min(jobs, kMaxWriters));
  RunBoard board(jobs);
  std::vector<std::unique_ptr<Job>> list;
  for (const PlannedSearch& planned : plan) {
    const unsigned j = planned.job;
    auto job = std::make_unique<Job>();
    job->console.KeepScreen();
    SearchOptions so;
    so.seed = seed;
    so.stream = planned.stream;
    so.output_dir = o.output;
    so.thresholds = bounds;
    job->ctx = std::make_unique<SearchContext>(Platform{job->screen, job->keyboard, job->speaker, job->console, images}, so);
    job->stop = std::make_unique<StopFlagSource>(stop);
    job->publisher = std::make_unique<CounterPublisher>(*job->ctx, board.job(j));
    job->keyboard.AddSource(job->stop.get());
    job->keyboard.AddSource(job->publisher.get());
    ReportOptions ro = ReportOptionsFor(o, planned);
    ro.show_job = true;
    job->reporter = std::make_unique<FindReporter>(ro, j, lines, board, job->console);
    job->ctx->listener = gallery != nullptr ? &gallery->Listen(j, *job->reporter) : job->reporter.get();
    list.push_back(std::move(job));
  }

  TerminalInput terminal;
  ProgressLine progress(board, lines);
  std::vector<SearchContext*> contexts;
  for (auto& job : list) contexts.push_back(job->ctx.get());
  SearchThreads threads(contexts, cores, lanes);
  while (threads.Running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool key = !terminal.Pump().empty();
    const bool signal = !signals.Pump().empty();
    if (key || signal) stop = true;
    progress.Pump();
  }
  const int rc = threads.Join();
  images.Finish();  // every find's files written and its record printed
  lines.EndStatus();
  for (auto& job : list) totals.stats += job->ctx->stats;
  return rc;
}

int RunSearchCommand(const SearchCommandOptions& options) {
  SearchCommandOptions o = options;
  if (o.gallery) o.png = true;  // the gallery shows the PNG copies
  if (o.window && o.headless) return UsageError("--window and --headless exclude each other");
  if (o.jobs > kMaxJobs) return UsageError("--jobs: " + std::to_string(o.jobs) + " is more than " + std::to_string(kMaxJobs));
  const bool lanes = !o.engine_steps && SearchLanesAvailable();
  const unsigned cores = UsableCores();
  const unsigned jobs = o.jobs == 0 ? std::min(kMaxJobs, FastestJobs(cores, lanes)) : o.jobs;
  if (jobs > 1 && o.window) return UsageError("--window shows one search only: it cannot be used with --jobs above 1");
  if (jobs > 1 && (o.rate > 0 || o.pause > 0)) {
    return UsageError("--rate and --pause are for watching one search: they cannot be used with --jobs above 1");
  }
  Shard shard;
  std::string why;
  if (!o.shard.empty() && !ParseShard(o.shard, shard, why)) return UsageError(why);
  if (std::uint64_t(jobs) * shard.parts > kMaxStreams) {
    return UsageError("--jobs " + std::to_string(jobs) + " with --shard " + o.shard + " makes more than " +
                      std::to_string(kMaxStreams) + " searches");
  }
  Thresholds bounds;
  if (!PickedThresholds(o.picks, bounds, why)) return UsageError(why);
  if (!UsableOutputFolder(o.output, why)) return UsageError(why);
  if (o.gallery && ThumbFolderInTheWay(o.output, why)) return UsageError(why);
  const std::vector<PlannedSearch> plan = PlanSearches(o.count, jobs, shard);

  // Before any thread exists, so that every thread keeps the signals blocked.
  SignalWatch signals;
  TerminalLines lines;
  const std::uint64_t seed = o.seed ? *o.seed : std::uint64_t(SecondsSinceMidnight());
  if (o.jobs == 0) {
    lines.Message("ifs-search: --jobs 0 runs " + std::to_string(jobs) + " searches: " +
                  (lanes ? std::to_string(cores) + " cores x " + std::to_string(kSearchLanes) + " lanes"
                         : std::to_string(cores) + " cores, the engine's steps"));
  }
  const RunArguments args{seed, jobs, shard, o.count, o.picks};
  lines.Message("ifs-search: seed " + std::to_string(seed) + " (repeat with" + RepeatArguments(args) + ")");
  if (const std::string swept = ClearStaleTemporaries(o.output); !swept.empty()) lines.Message(swept);
  std::unique_ptr<LiveGallery> gallery;
  if (o.gallery) gallery = StartSearchGallery(o.output, args, plan, lines);

  RunTotals totals;
  const auto start = std::chrono::steady_clock::now();
  const int rc = jobs == 1 ? RunOne(o, seed, bounds, plan.front(), signals, lines, gallery.get(), totals)
                           : RunMany(o, seed, bounds, plan, lanes, cores, signals, lines, gallery.get(), totals);
  totals.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (gallery) gallery->End(totals.stats, totals.seconds);
  if (rc == kExitNoAdapter) return rc;
  PrintSummary(o, args, totals, lines);
  if (signals.Caught()) return Interrupted("search", signals.Signal());
  return rc;
}

}  // namespace

void AddSearchOptions(CLI::App& app, Action& action) {
  auto o = std::make_shared<SearchCommandOptions>();
  app.add_option("--seed", o->seed, "Seed of the random generator (default: the seconds since midnight); "
                                    "the seed in use is always reported, so any run can be repeated")
      ->check(SeedNumber());
  app.add_option("--count", o->count, "End after N accepted attractors")->check(WholeNumber(1));
  app.add_option("--output", o->output, "Folder for the images (default: the current folder); made if missing");
  app.add_flag("--png", o->png,
               "Also save each accepted screen as a PNG named with the full 13-letter code, carrying the code, "
               "the seed, the Lyapunov exponent and the dimension as text");
  app.add_flag("--quiet", o->quiet, "No sound");
  app.add_option("--jobs", o->jobs,
                 "Run N independent searches in parallel on in-memory screens, each on its own random stream of the "
                 "seed, up to 8 side by side on each core this process may use; with --count the finds are shared "
                 "out among them in advance. 0 = as many as make the machine fastest (cores x 8, said on stderr)")
      ->check(WholeNumber(0));
  app.add_flag("--engine-steps", o->engine_steps,
               "Run every search through the engine's scalar steps, one thread each (the reference; the same "
               "records and bytes, only slower)");
  app.add_option("--shard", o->shard,
                 "I/N: this process is part I (from 0) of N of one seeded run of N x J searches (J = --jobs): it runs "
                 "streams I x J .. I x J + J - 1, and with --count C makes C finds; the N parts together make "
                 "exactly the run --jobs N x J --count N x C");
  AddPicks(app, o->picks);
  app.add_flag("--gallery", o->gallery,
               "Keep a gallery of the finds in the output folder (implies --png): index.html, a page to open in a "
               "browser straight from the folder, which shows the finds as they come; catalogue.jsonl (one line "
               "per find: its record, seed, stream, job and images; catalogue-I-of-N.jsonl with --shard), the "
               "page's data script and a thumbnail of each find in thumbs/");
  app.add_flag("--json", o->json,
               "Print the record as JSON Lines: one object per find (code, file, lyapunov, dimension, candidate, "
               "iterations = the search's iterations up to that find, stream = its random stream, for inspect "
               "--stream) and a closing {\"summary\": ...}");
  app.add_flag("--window", o->window, "Draw in a window (fails with the adapter message when there is no display)");
  app.add_flag("--headless", o->headless, "Draw on the in-memory screen only");
  app.add_option("--rate", o->rate, "Watch attractors grow: at most N iterations per second (default: no limit)")
      ->check(PositiveReal());
  app.add_option("--pause", o->pause, "Look at each find: hold the search SECONDS after every accepted attractor")
      ->check(PositiveReal());
  app.callback([&app, &action, o] {
    if (app.get_subcommands().empty()) action = [o] { return RunSearchCommand(*o); };
  });
}

}  // namespace ifs::app
