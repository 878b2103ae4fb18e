// The search: the program without a subcommand.

#include <CLI/CLI.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/command.h"
#include "app/keep_options.h"
#include "app/number_check.h"
#include "app/output_folder.h"
#include "gallery/gallery_names.h"
#include "plan/repeat_command.h"
#include "plan/run_plan.h"
#include "plan/thread_shares.h"
#include "platform/clock.h"
#include "platform/cores.h"
#include "platform/counted.h"
#include "platform/signal_watch.h"
#include "poster/poster_thumbnail.h"
#include "run/backend.h"
#include "run/progress.h"
#include "run/search_gallery.h"
#include "run/search_run.h"
#include "run/terminal_lines.h"
#include "search/find_texts.h"
#include "search/lane_kernel.h"
#include "search/picks.h"
#include "search/run_summary.h"
#include "search/search_driver.h"
#include "search/search_lanes.h"

namespace ifs::app {
namespace {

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
  double progress = kProgressSeconds;
  std::string shard;  // "I/N", or empty
  Picks picks;
  bool gallery = false;
  KeepOptions keep;
  bool engine_steps = false;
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

int RunSearchCommand(const SearchCommandOptions& o, const std::string& program) {
  RunRequest request;
  request.count = o.count;
  request.jobs = o.jobs;
  request.shard = o.shard;
  request.picks = o.picks;
  request.window = o.window;
  request.headless = o.headless;
  request.watching = o.rate > 0 || o.pause > 0;
  request.engine_steps = o.engine_steps;
  RunPlan plan;
  std::string why;
  if (!PlanRun(request, {UsableCores(), SearchLanesAvailable(), DisplayNamed()}, plan, why)) return UsageError(why);
  if (!UsableOutputFolder(o.output, why)) return UsageError(why);
  if (o.gallery && ThumbFolderInTheWay(o.output, why)) return UsageError(why);
  if (o.keep.given() && !o.gallery) {
    return UsageError(
        "--keep, --keep-by, --per-family and --pcx choose the finds that keep their pictures in the gallery, and "
        "which: "
        "they need --gallery");
  }
  KeepRule keep;
  if (!KeepRuleOf(o.keep, KeepRule{}, keep, why)) return UsageError(why);

  // Before any thread exists, so that every thread keeps the signals blocked.
  SignalWatch signals;
  TerminalLines lines;
  const std::uint64_t seed = o.seed ? *o.seed : std::uint64_t(SecondsSinceMidnight());
  const RunArguments args{seed, plan.jobs, plan.shard, o.count, o.picks};
  std::unique_ptr<LiveGallery> gallery;
  if (o.gallery) {
    gallery = StartSearchGallery(o.output, program, args, keep, plan.searches, lines, DrawPosterThumbnail, why);
    if (!gallery) return UsageError(why);
  }
  if (o.jobs == 0) {
    lines.Message("ifs-search: --jobs 0 runs " + Counted(plan.jobs, "search", "searches") + ": " +
                  (plan.lanes ? Counted(plan.cores, "core") + " x " + std::to_string(kSearchLanes) + " lanes"
                              : Counted(plan.cores, "core") + ", the engine's steps"));
  }
  lines.Message("ifs-search: seed " + std::to_string(seed) + " (repeat with " + program + RepeatArguments(args) + ")");
  if (const std::string swept = ClearStaleTemporaries(o.output); !swept.empty()) lines.Message(swept);
  if (gallery) lines.Message("ifs-search: the gallery's page: " + PageUrl(o.output));

  SearchRunOptions ro;
  ro.seed = seed;
  ro.output = o.output;
  ro.files.png = o.png || o.gallery;  // the gallery shows the PNG copies
  ro.files.thumb = o.gallery;
  ro.json = o.json;
  ro.backend = o.window ? BackendChoice::kWindow : o.headless ? BackendChoice::kHeadless : BackendChoice::kDefault;
  ro.quiet = o.quiet;
  ro.rate = o.rate;
  ro.pause = o.pause;
  ro.progress.count = o.count;
  ro.progress.every = o.progress;
  RunTotals totals;
  const auto start = std::chrono::steady_clock::now();
  const int rc = RunSearches(plan, ro, signals, lines, gallery.get(), totals);
  totals.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (gallery) {
    const bool counted = o.count && totals.stats.accepted >= *o.count;
    gallery->End(totals.stats, totals.seconds, signals.Caught() ? "signal" : counted ? "count" : rc == 0 ? "key" : "");
    gallery.reset();
    FinishSharedGallery(o.output, program, args, plan.cores, lines, DrawPosterThumbnail);
  }
  if (rc == kExitNoAdapter) return rc;
  PrintSummary(o, args, totals, lines);
  // The last line says how the run ended, for a log that has only stderr.
  const std::uint64_t finds = totals.stats.accepted;
  const std::string made = o.count ? GroupedCount(finds) + " of --count " + GroupedCount(*o.count) + " finds"
                                   : GroupedCount(finds) + (finds == 1 ? " find" : " finds");
  if (signals.Caught()) return Interrupted("search", signals.Signal(), made);
  if (rc == 0) {
    lines.Message(o.count && finds >= *o.count ? "ifs-search: search: ended by its count (" + made + ")"
                                               : "ifs-search: search: ended by a key (" + made + ")");
  }
  return rc;
}

}  // namespace

void AddSearchOptions(CLI::App& app, Action& action, const std::string& program) {
  auto o = std::make_shared<SearchCommandOptions>();
  app.add_option("--seed", o->seed,
                 "Seed of the random generator (default: the seconds since midnight); "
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
      ->check(WholeRange(0, kMaxJobs));
  app.add_flag("--engine-steps", o->engine_steps,
               "Run every search through the engine's scalar steps, one thread each (the reference; the same "
               "records and bytes, only slower)");
  app.add_option("--shard", o->shard,
                 "I/N: this process is part I (from 0) of N of one seeded run of N x J searches (J = --jobs): it runs "
                 "streams I x J .. I x J + J - 1, and with --count C makes C finds; the N parts together make "
                 "exactly the run --jobs N x J --count N x C");
  AddPicks(app, o->picks);
  app.add_flag("--gallery", o->gallery,
               "Keep a gallery of the finds in the output folder: index.html, a page to open in a browser straight "
               "from the folder, which shows the kept finds as they come; catalogue.jsonl (one line per find: its "
               "record, seed, stream, job and images; catalogue-I-of-N.jsonl with --shard), the page's data, and "
               "for the finds kept (--keep) their PNG copy and a thumbnail in thumbs/ (and their PCX file with "
               "--pcx); the others have no pictures");
  AddKeepOptions(app, o->keep, ", with --gallery");
  app.add_flag("--json", o->json,
               "Print the record as JSON Lines: one object per find (" + RecordFieldList() +
                   "; iterations = the search's iterations up to that find, stream = its random stream, for "
                   "inspect --stream) and a closing {\"summary\": ...}");
  app.add_flag("--window", o->window, "Draw in a window (fails with the adapter message when there is no display)");
  app.add_flag("--headless", o->headless, "Draw on the in-memory screen only");
  app.add_option("--rate", o->rate, "Watch attractors grow: at most N iterations per second (default: no limit)")
      ->check(PositiveReal());
  app.add_option("--pause", o->pause, "Look at each find: hold the search SECONDS after every accepted attractor")
      ->check(PositiveReal());
  app.add_option("--progress", o->progress,
                 "When stderr is not a terminal (a log, a batch job's output): a line of the run's counts every "
                 "SECONDS (the finds, the kept ones, the share of --count made, the rates); 0: none (default: " +
                     std::to_string(int(kProgressSeconds)) + ", which keeps a day's log short)")
      ->check(RealRange(0, 86400));
  app.callback([&app, &action, o, program] {
    if (app.get_subcommands().empty()) action = [o, program] { return RunSearchCommand(*o, program); };
  });
}

}  // namespace ifs::app
