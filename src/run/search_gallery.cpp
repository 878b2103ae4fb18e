#include "run/search_gallery.h"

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
  for (const PlannedSearch& planned : plan) run.streams.push_back(planned.stream);
  run.program = program;
  run.command = RepeatCommand(program, args, true) + KeepArguments(keep);
  run.inspect = InspectTemplate(program, args.picks);
  auto gallery = std::make_unique<LiveGallery>(std::move(o));
  if (!gallery->Start(why)) return nullptr;
  return gallery;
}

}  // namespace ifs
