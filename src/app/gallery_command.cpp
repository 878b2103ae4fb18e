// `ifs-search gallery DIR`: the gallery of a folder built again.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "app/command.h"
#include "app/number_check.h"
#include "app/picks.h"
#include "gallery/gallery_names.h"
#include "gallery/gallery_rebuild.h"
#include "platform/cores.h"
#include "platform/signal_watch.h"

namespace ifs::app {
namespace {

struct GalleryOptions {
  std::string folder;
  std::vector<std::string> records;
  PicksOptions picks;
  unsigned jobs = 0;
};

int RunGallery(const GalleryOptions& o) {
  Thresholds ignored;
  if (std::string why; !PickedThresholds(o.picks, ignored, why)) return UsageError(why);
  if (o.picks.any() && o.records.empty()) {
    return UsageError("gallery: --min-dimension and --max-lyapunov are for --records (a catalogue carries its picks)");
  }
  SignalWatch signals;  // before any thread
  SignalFlag interrupted(signals);
  RebuildOptions ro;
  ro.input.folder = o.folder;
  ro.input.records.assign(o.records.begin(), o.records.end());
  ro.input.picks = o.picks;
  ro.threads = o.jobs == 0 ? UsableCores() : o.jobs;
  ro.stop = &interrupted.raised();
  ro.warn = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  RebuildReport report;
  std::string why;
  const RebuildStatus status = RebuildGallery(ro, report, why);
  if (signals.Caught()) return Interrupted("gallery", signals.Signal());
  if (status == RebuildStatus::kBadInput) return UsageError(why);
  if (!why.empty()) std::fprintf(stderr, "ifs-search: gallery: %s\n", why.c_str());
  const RemakeCounts& made = report.images;
  std::fprintf(stderr,
               "ifs-search: gallery: %zu finds from %zu data scripts; made %zu PNGs (%zu from their PCX files, %zu "
               "by playing their search again) and %zu thumbnails%s; open %s\n",
               report.finds, report.scripts.size(), made.png_from_pcx + made.png_replayed, made.png_from_pcx,
               made.png_replayed, made.thumbs,
               made.failed ? (", " + std::to_string(made.failed) + " finds without them").c_str() : "",
               (std::filesystem::path(o.folder) / kGalleryPageName).c_str());
  return status == RebuildStatus::kDone ? kExitOk : kExitFailure;
}

}  // namespace

void AddGalleryCommand(CLI::App& app, Action& action) {
  auto o = std::make_shared<GalleryOptions>();
  auto* sub = app.add_subcommand(
      "gallery",
      "Build the gallery of a folder again from its catalogues (catalogue.jsonl, catalogue-I-of-N.jsonl: several "
      "shards make one gallery), or from the --json records of a run made without --gallery: index.html, every "
      "data script (the run marked ended) and any missing PNG and thumbnail, a PNG made from its PCX file where "
      "that is the find's own, else by playing its search again");
  sub->add_option("DIR", o->folder, "The output folder of the search")->required();
  sub->add_option("--records", o->records,
                  "The --json output of a run made in DIR without --gallery (its summary line gives the seed and "
                  "the shard); once per part of a sharded run. Its catalogue is written from it")
      ->allow_extra_args(false);
  sub->add_option("--min-dimension", o->picks.min_dimension, "With --records: the --min-dimension of that run");
  sub->add_option("--max-lyapunov", o->picks.max_lyapunov, "With --records: the --max-lyapunov of that run");
  sub->add_option("--jobs", o->jobs, "Make the images on N threads (0 = one per core this process may use)")
      ->capture_default_str()
      ->check(WholeNumber(0));
  sub->callback([&action, o] { action = [o] { return RunGallery(*o); }; });
}

}  // namespace ifs::app
