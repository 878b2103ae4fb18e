#include "app/search_gallery.h"

namespace ifs::app {

std::unique_ptr<LiveGallery> StartSearchGallery(const std::filesystem::path& folder, const RunArguments& args,
                                                const KeepRule& keep, const std::vector<PlannedSearch>& plan,
                                                TerminalLines& lines) {
  LiveGalleryOptions o;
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
  run.command = RepeatCommand(args, true) + KeepArguments(keep);
  run.inspect = InspectTemplate(args.picks);
  auto gallery = std::make_unique<LiveGallery>(std::move(o));
  gallery->Start();
  return gallery;
}

}  // namespace ifs::app
