#pragma once

#include <filesystem>
#include <string>

namespace ifs::app {

// Whether files can be created in `folder`: it exists, is a folder, and a
// probe file can be made there (and is removed again). Otherwise false with
// a message naming the folder and the reason.
bool UsableOutputFolder(const std::filesystem::path& folder, std::string& why);

}  // namespace ifs::app
