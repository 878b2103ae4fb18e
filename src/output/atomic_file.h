#pragma once
// Writing a file so that it is either complete or not there: the bytes go
// to a temporary file in the same directory, which is renamed over the
// target once it is written and flushed. On any failure the temporary file
// is removed and an older file of the target's name is left as it was.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace ifs {

// True when `path` now holds exactly `bytes`. Otherwise false, with the
// system's reason in `error`.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string& error);

}  // namespace ifs
