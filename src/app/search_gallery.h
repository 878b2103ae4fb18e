#pragma once
// --gallery: the search keeps the gallery of its finds in its output folder
// (gallery/live_gallery.h), this process's part of the run.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "search/picks.h"
#include "plan/search_plan.h"
#include "app/terminal_lines.h"
#include "gallery/live_gallery.h"

namespace ifs::app {

struct SearchGalleryRun {
  std::filesystem::path folder;
  std::uint64_t seed = 0;
  unsigned jobs = 1;
  Shard shard;
  std::vector<PlannedSearch> plan;
  std::optional<std::uint64_t> count;
  Picks picks;
};

// The gallery started: its page, its empty catalogue and its first data
// script written; warnings go to `lines`.
std::unique_ptr<LiveGallery> StartSearchGallery(const SearchGalleryRun& run, TerminalLines& lines);

}  // namespace ifs::app
