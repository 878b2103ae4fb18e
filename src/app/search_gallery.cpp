#include "app/search_gallery.h"

namespace ifs::app {

std::unique_ptr<LiveGallery> StartSearchGallery(const SearchGalleryRun& r, TerminalLines& lines) {
  LiveGalleryOptions o;
  o.folder = r.folder;
  o.source = GallerySource{r.shard.index, r.shard.parts};
  o.picks = r.picks;
  o.warn = [&lines](const std::string& line) { lines.Message(line); };
  GalleryRun& run = o.run;
  run.seed = r.seed;
  run.jobs = r.jobs;
  run.shard = o.source.shard();
  for (const PlannedSearch& planned : r.plan) run.streams.push_back(planned.stream);
  run.command = "ifs-search --seed " + std::to_string(r.seed);
  if (r.jobs > 1) run.command += " --jobs " + std::to_string(r.jobs);
  if (o.source.sharded()) run.command += " --shard " + run.shard;
  if (r.count) run.command += " --count " + std::to_string(*r.count);
  run.inspect_args = PicksArguments(r.picks);
  run.command += run.inspect_args + " --gallery";
  auto gallery = std::make_unique<LiveGallery>(std::move(o));
  gallery->Start();
  return gallery;
}

}  // namespace ifs::app
