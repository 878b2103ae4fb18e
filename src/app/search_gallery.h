#pragma once
// --gallery: the search keeps the gallery of its finds in its output folder
// (gallery/live_gallery.h), this process's part of the run.

#include <filesystem>
#include <memory>
#include <vector>

#include "app/terminal_lines.h"
#include "gallery/live_gallery.h"
#include "plan/repeat_command.h"
#include "plan/search_plan.h"

namespace ifs::app {

// The gallery started, keeping the pictures of the finds `keep` chooses:
// its page, its empty catalogue and its first data written; warnings go to
// `lines`.
std::unique_ptr<LiveGallery> StartSearchGallery(const std::filesystem::path& folder, const RunArguments& run,
                                                const KeepRule& keep, const std::vector<PlannedSearch>& plan,
                                                TerminalLines& lines);

}  // namespace ifs::app
