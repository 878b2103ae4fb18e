#pragma once
// The places a command writes to, checked before any work is done, so that
// a place that cannot be used is refused with one plain line (and status 2)
// whatever the reason: missing, not a folder, not writable, a name too long.

#include <filesystem>
#include <string>

#include "output/temporary_names.h"

namespace ifs::app {

// Makes `folder` (and its parents) when it is missing, then checks that
// files can be created there: a probe file is made and removed again.
// Otherwise false with a message naming the folder and the reason.
bool UsableOutputFolder(const std::filesystem::path& folder, std::string& why);

// Whether `file` can be written: a name that is not empty and not a folder,
// in a folder that exists, where a probe of that name can be made (and is
// removed again). Otherwise false with a message naming it and the reason.
bool UsableOutputFile(const std::filesystem::path& file, std::string& why);

// What a sweep of the stale temporaries (output/temporary_names.h) of
// `folder` did, as a line for stderr; "" when there were none.
std::string StaleSweepLine(const StaleSweep& sweep, const std::filesystem::path& folder);

// Removes the stale temporaries in `folder` and in its thumbnails' folder:
// the line that says so, "" when there were none.
std::string ClearStaleTemporaries(const std::filesystem::path& folder);

// Removes the stale temporaries in the folder that `output` is written
// into (the file's folder, or the folder itself when it ends in '/'), and
// says so on stderr: what every command that writes a file does before it
// begins, so that one killed before it finished leaves nothing for good.
void ClearStaleTemporariesFor(const std::filesystem::path& output);

}  // namespace ifs::app
