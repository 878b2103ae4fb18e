#include "run/search_run.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "output/queued_image_saver.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/speaker.h"
#include "platform/terminal_input.h"
#include "run/find_reporter.h"
#include "run/progress.h"
#include "run/run_board.h"
#include "run/search_threads.h"
#include "run/watching.h"
#include "search/search_driver.h"

namespace ifs {
namespace {

// One search of the run and the devices it draws on.
struct Seat {
  explicit Seat(Keyboard::Pacing pacing) : keyboard(pacing) {}

  Screen screen;
  Backend backend;  // the window and the sound of the search shown; none for the others
  SilentSpeaker silent;
  Keyboard keyboard;
  Console console;
  std::unique_ptr<SearchContext> ctx;
  std::unique_ptr<CounterPublisher> publisher;
  std::unique_ptr<FindReporter> reporter;
  std::unique_ptr<StopFlagSource> stop;  // a search on a thread of its own: the run's stop flag
  std::unique_ptr<RateCap> cap;          // the search shown with --rate
};

// The seat of one planned search: its devices, its context and its
// reporter, heard through the gallery's side of it where there is one.
// The search shown gets its window and sound (which may say on stderr that
// it draws in memory); the others an in-memory screen, no sound, and a
// console that keeps the terminal as it is.
std::unique_ptr<Seat> MakeSeat(const RunPlan& plan, const PlannedSearch& planned, bool shown, const SearchRunOptions& o,
                               ImageSaver& images, RunBoard& board, TerminalLines& lines, LiveGallery* gallery) {
  Keyboard::Pacing pacing;
  if (shown && o.rate > 0) pacing.calls_per_check = 64;
  auto seat = std::make_unique<Seat>(pacing);
  Speaker* speaker = &seat->silent;
  if (shown) {
    seat->backend = MakeBackend({o.backend, o.quiet}, seat->screen, o.output.string());
    if (!o.quiet) speaker = seat->backend.speaker.get();
  } else {
    seat->console.KeepScreen();
  }
  SearchOptions so;
  so.seed = o.seed;
  so.stream = planned.stream;
  so.job = planned.stream;  // its place in the whole run, which is its stream
  so.output_dir = o.output;
  so.files = o.files;
  so.thresholds = plan.bounds;
  so.form_minimums = plan.form_minimums;
  seat->ctx =
      std::make_unique<SearchContext>(Platform{seat->screen, seat->keyboard, *speaker, seat->console, images}, so);
  seat->publisher = std::make_unique<CounterPublisher>(*seat->ctx, board.job(planned.job));
  ReportOptions ro;
  ro.json = o.json;
  ro.png = o.files.png;
  ro.output_dir = o.output;
  ro.quota = planned.quota;
  ro.show_job = plan.jobs * plan.shard.parts > 1;  // several searches in the whole run
  if (shown) ro.pause_seconds = o.pause;
  seat->reporter = std::make_unique<FindReporter>(ro, planned.job, lines, board, seat->console);
  seat->ctx->listener = gallery != nullptr ? &gallery->Listen(planned.job, *seat->reporter) : seat->reporter.get();
  return seat;
}

}  // namespace

int RunSearches(const RunPlan& plan, const SearchRunOptions& o, SignalWatch& signals, TerminalLines& lines,
                LiveGallery* gallery, RunTotals& totals) {
  QueuedImageSaver images(plan.writers, SaverCapacity(plan.writers), gallery != nullptr ? &gallery->saves() : nullptr);
  RunBoard board(plan.places);
  std::atomic<bool> stop{false};
  std::vector<std::unique_ptr<Seat>> seats;
  for (std::size_t k = 0; k < plan.searches.size(); ++k) {
    seats.push_back(MakeSeat(plan, plan.searches[k], plan.shown && k == 0, o, images, board, lines, gallery));
  }
  Seat* shown = plan.shown ? seats.front().get() : nullptr;

  TerminalInput terminal;
  ProgressOptions progress_options = o.progress;
  if (gallery != nullptr) progress_options.kept = [gallery] { return gallery->KeptCount(); };
  ProgressLine progress(board, lines, progress_options);
  std::vector<SearchContext*> others;
  for (auto& seat : seats) {
    if (seat.get() == shown) continue;
    seat->stop = std::make_unique<StopFlagSource>(stop);
    seat->keyboard.AddSource(seat->stop.get());
    seat->keyboard.AddSource(seat->publisher.get());
    others.push_back(seat->ctx.get());
  }
  if (shown != nullptr) {
    // This thread's keyboard, signals and progress go through the shown
    // search's own keyboard, and keep running while it waits.
    if (shown->backend.follow) shown->backend.follow(*shown->ctx, board);
    std::vector<EventSource*> live;
    if (shown->backend.events) live.push_back(shown->backend.events.get());
    live.push_back(&terminal);
    live.push_back(&signals);
    for (EventSource* s : live) shown->keyboard.AddSource(s);
    shown->keyboard.AddSource(shown->publisher.get());
    shown->keyboard.AddSource(&progress);
    if (o.rate > 0) {
      shown->cap = std::make_unique<RateCap>(*shown->ctx, o.rate, live);
      shown->keyboard.AddSource(shown->cap.get());
    }
    shown->reporter->SetPauseSources(live);
  }

  SearchThreads threads(others, plan.cores, plan.lanes);
  int rc = 0;
  if (shown != nullptr) {
    rc = RunSearch(*shown->ctx);
    // Its key, its window closed, a signal or no window at all end the
    // whole run; its own quota reached, only itself.
    const std::optional<std::uint64_t>& quota = plan.searches.front().quota;
    if (rc != 0 || !(quota && shown->ctx->stats.accepted >= *quota)) stop = true;
  }
  // The searches on threads: this thread watches for them.
  while (threads.Running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool key = !terminal.Pump().empty();
    const bool signal = !signals.Pump().empty();
    if (key || signal) stop = true;
    progress.Pump();
  }
  const int threads_rc = threads.Join();
  if (rc == 0) rc = threads_rc;
  images.Finish();  // every find's files written and its record printed
  lines.EndStatus();
  for (auto& seat : seats) totals.stats += seat->ctx->stats;
  return rc;
}

}  // namespace ifs
