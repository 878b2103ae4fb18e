#pragma once
// --gallery: the search keeps the gallery of its finds in its output folder
// (gallery/live_gallery.h), this process's part of the run.

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "gallery/live_gallery.h"
#include "plan/repeat_command.h"
#include "plan/search_plan.h"
#include "run/terminal_lines.h"

namespace ifs {

// The gallery started, keeping the pictures of the finds `keep` chooses
// (their thumbnails drawn by `thumbnails`): its catalogue claimed, its page
// and its first data written, its commands run by `program`; warnings go
// to `lines`. None, with the reason, when a live process writes the
// catalogue the run would take.
std::unique_ptr<LiveGallery> StartSearchGallery(const std::filesystem::path& folder, std::string_view program,
                                                const RunArguments& run, const KeepRule& keep,
                                                const std::vector<PlannedSearch>& plan, TerminalLines& lines,
                                                ThumbnailDrawer thumbnails, std::string& why);

}  // namespace ifs
