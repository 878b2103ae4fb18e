#pragma once
// Reading a whole text file the program is given or finds (records,
// catalogues, data scripts): one that is not a file at all, a folder or a
// device, is named as such, never read as one.

#include <filesystem>
#include <string>

namespace ifs {

// The whole of the file at `path` in `text`; false with the reason, naming
// the path ("... is a folder, not a file"), when it cannot be read.
bool ReadTextFile(const std::filesystem::path& path, std::string& text, std::string& why);

}  // namespace ifs
