// `ifs-search gallery DIR`: the gallery of a folder built again.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "app/command.h"
#include "app/keep_options.h"
#include "app/number_check.h"
#include "app/output_folder.h"
#include "gallery/gallery_names.h"
#include "gallery/gallery_rebuild.h"
#include "plan/run_plan.h"
#include "platform/cores.h"
#include "platform/counted.h"
#include "platform/signal_watch.h"
#include "platform/visible_text.h"
#include "poster/poster_thumbnail.h"
#include "search/picks.h"

namespace ifs::app {
namespace {

struct GalleryOptions {
  std::string folder;
  std::vector<std::string> records;
  Picks picks;
  KeepOptions keep;
  unsigned threads = 0;
};

// What was built, and where to look at it once the page is written.
std::string SummaryLine(const RebuildReport& report, const std::string& folder) {
  const RemakeCounts& made = report.images;
  std::string line = "ifs-search: gallery: " + Counted(report.finds, "find") + " from " +
                     Counted(report.scripts.size(), "data script") + "; made " +
                     Counted(made.png_from_pcx + made.png_replayed, "PNG") + " (" + std::to_string(made.png_from_pcx) +
                     " from their PCX files, " + std::to_string(made.png_replayed) +
                     " by playing their search again) and " + Counted(made.thumbs, "thumbnail");
  if (made.pcx > 0) line += " and " + Counted(made.pcx, "PCX file");
  if (made.undecodable > 0)
    line += " (" + std::to_string(made.undecodable) + " in place of images that did not decode)";
  if (report.kept_sets) line += "; " + Counted(report.kept, "find") + " kept with " +
                                     (report.kept == 1 ? "its" : "their") + " pictures";
  if (report.removed > 0) line += ", " + Counted(report.removed, "picture") + " of the others removed";
  if (made.failed > 0) line += ", " + Counted(made.failed, "find") + " without them";
  if (made.foreign > 0) line += "; " + Counted(made.foreign, "file") + " not the gallery's left in place";
  if (report.unnamed > 0) line += "; " + Counted(report.unnamed, "picture") + " that no line names cleared away";
  if (!report.page_written) return line + "; the page was not written";
  return line + "; open " + (std::filesystem::path(folder) / kGalleryPageName).string();
}

int RunGallery(const GalleryOptions& o, const std::string& program) {
  Thresholds ignored;
  if (std::string why; !PickedThresholds(o.picks, ignored, why)) return UsageError(why);
  if (o.picks.any() && o.records.empty()) {
    return UsageError(
        "gallery: --min-dimension, --max-lyapunov, --min-coverage and --min-spread are for --records (a "
        "catalogue carries its picks)");
  }
  SignalWatch signals;  // before any thread
  SignalFlag interrupted(signals);
  RebuildOptions ro;
  if (o.keep.given()) {
    KeepRule rule;
    if (std::string why; !KeepRuleOf(o.keep, KeepRule{}, rule, why)) return UsageError("gallery: " + why);
    ro.keep_count = o.keep.count;
    if (!o.keep.by.empty()) ro.keep_by = rule.by;
    ro.keep_per_family = o.keep.per_family;
    ro.keep_pcx = o.keep.pcx;
  }
  ro.input.folder = o.folder;
  ro.input.records.assign(o.records.begin(), o.records.end());
  ro.input.picks = o.picks;
  ro.input.program = program;
  ro.threads = o.threads == 0 ? UsableCores() : o.threads;
  ro.thumbnails = DrawPosterThumbnail;
  ro.stop = &interrupted.raised();
  ro.warn = [](const std::string& line) { std::fprintf(stderr, "%s\n", Visible(line).c_str()); };
  RebuildReport report;
  std::string why;
  const RebuildStatus status = RebuildGallery(ro, report, why);
  if (signals.Caught()) return Interrupted("gallery", signals.Signal());
  if (status == RebuildStatus::kBadInput) return UsageError(why);
  if (const std::string swept = StaleSweepLine(report.stale, o.folder); !swept.empty()) {
    std::fprintf(stderr, "%s\n", Visible(swept).c_str());
  }
  if (!why.empty()) std::fprintf(stderr, "ifs-search: gallery: %s\n", Visible(why).c_str());
  std::fprintf(stderr, "%s\n", Visible(SummaryLine(report, o.folder)).c_str());
  return status == RebuildStatus::kDone ? kExitOk : kExitFailure;
}

}  // namespace

void AddGalleryCommand(CLI::App& app, Action& action, const std::string& program) {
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
  sub->add_option("--min-coverage", o->picks.min_coverage, "With --records: the --min-coverage of that run");
  sub->add_option("--min-spread", o->picks.min_spread, "With --records: the --min-spread of that run");
  AddKeepOptions(*sub, o->keep,
                 ": the kept set chosen again from the catalogues, each source's (the parts of one sharded run as "
                 "one), over the rule its run kept by; "
                 "the kept finds' missing pictures are made, by playing their search again where need be, and the "
                 "others' removed");
  sub->add_option("--jobs", o->threads, "Make the images on N threads (0 = one per core this process may use)")
      ->capture_default_str()
      ->check(WholeRange(0, kMaxJobs));
  sub->callback([&action, o, program] { action = [o, program] { return RunGallery(*o, program); }; });
}

}  // namespace ifs::app
