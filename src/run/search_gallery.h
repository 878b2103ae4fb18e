#pragma once
// --gallery: the search keeps the gallery of its finds in its output folder
// (gallery/live_gallery.h), this process's part of the run.

#include <filesystem>
#include <functional>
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

// Once its gallery has ended, a part of a sharded run (--shard) that finds
// every part of its run ended in its folder (it is the last to end; the
// parts take turns at the folder's lock, output/folder_lock.h) keeps the run's kept set there: the pictures of the
// finds that other parts' outrank are removed and every part's data
// written again, as `ifs-search gallery` does for the run's parts alone,
// so that parts sharing a folder end with the kept set of the run made at
// once, whatever the order they end in. Nothing for a part whose others
// have not all ended. Its lines go to `lines`; whether it went well.
bool FinishSharedGallery(const std::filesystem::path& folder, std::string_view program, const RunArguments& run,
                         unsigned threads, TerminalLines& lines, ThumbnailDrawer thumbnails = {});

}  // namespace ifs
