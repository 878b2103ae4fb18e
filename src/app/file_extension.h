#pragma once
// The one rule for the type of a file a command writes or reads: its
// extension, matched in any case (.png, .PNG and .Png alike), the same in
// every command.

#include <string_view>

namespace ifs::app {

// Whether `name` ends in `extension` (".png") after at least one other
// character, letters of any case.
bool HasExtension(std::string_view name, std::string_view extension);

}  // namespace ifs::app
