#include "run/search_gallery.h"

#include "gallery/gallery_rebuild.h"
#include "output/folder_lock.h"
#include "platform/counted.h"

namespace ifs {

std::unique_ptr<LiveGallery> StartSearchGallery(const std::filesystem::path& folder, std::string_view program,
                                                const RunArguments& args, const KeepRule& keep,
                                                const std::vector<PlannedSearch>& plan, TerminalLines& lines,
                                                ThumbnailDrawer thumbnails, std::string& why) {
  LiveGalleryOptions o;
  o.thumbnails = std::move(thumbnails);
  o.folder = folder;
  o.source = args.shard;
  o.picks = args.picks;
  o.keep = keep;
  o.warn = [&lines](const std::string& line) { lines.Message(line); };
  GalleryRun& run = o.run;
  run.seed = args.seed;
  run.jobs = args.jobs;
  run.shard = args.shard.text();
  run.count = args.count.value_or(0);
  for (const PlannedSearch& planned : plan) run.streams.push_back(planned.stream);
  run.program = program;
  run.command = RepeatCommand(program, args, true) + KeepArguments(keep);
  run.inspect = InspectTemplate(program, args.picks);
  auto gallery = std::make_unique<LiveGallery>(std::move(o));
  if (!gallery->Start(why)) return nullptr;
  return gallery;
}

bool FinishSharedGallery(const std::filesystem::path& folder, std::string_view program, const RunArguments& run,
                         unsigned threads, TerminalLines& lines, ThumbnailDrawer thumbnails) {
  if (!run.shard.sharded()) return true;
  // One part at a time: of two ending together, the second sees the first
  // ended. Without the lock each still looks, and only parts ending at the
  // same moment could each miss the other.
  const FolderLock lock(folder);
  if (!lock.held()) {
    lines.Message("ifs-search: gallery: " + lock.error() + ": parts ending at the same moment may each keep " +
                  "their own best; `gallery " + folder.string() + "` keeps the run's");
  }
  RebuildOptions o;
  o.input.folder = folder;
  o.input.program = std::string(program);
  o.thumbnails = std::move(thumbnails);
  o.threads = threads;
  o.warn = [&lines](const std::string& line) { lines.Message(line); };
  o.only_run = RebuildOptions::Run{run.seed, run.jobs, run.shard.parts};
  RebuildReport report;
  std::string why;
  const RebuildStatus status = RebuildGallery(o, report, why);
  if (!why.empty()) lines.Message("ifs-search: gallery: " + why);
  if (report.parts_running) return true;
  if (status == RebuildStatus::kDone || status == RebuildStatus::kPartly) {
    lines.Message("ifs-search: gallery: every part of the run has ended: " + std::to_string(report.kept) + " of " +
                  Counted(report.finds, "find") + " keep their pictures, as the run made at once keeps them (" +
                  Counted(report.removed, "picture") + " of the others removed)");
  }
  return status == RebuildStatus::kDone;
}

}  // namespace ifs
