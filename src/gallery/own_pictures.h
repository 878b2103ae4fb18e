#pragma once
// Whether a file at the name of a find's PNG (<code>.png) is the
// gallery's own: a find's screen, 800 x 600, whose text chunks name the
// code, and not a poster's (which names its points). A file that is a
// whole PNG but not that (a poster rendered to the name, a screenshot) is
// another's: the gallery never replaces or removes it. A file that is not
// a PNG at all, or is cut off before its texts, is a damaged picture of
// the gallery's, made again.

#include <filesystem>
#include <string>

namespace ifs {

// Whether the PNG at `path` is another's; then true, and `what` says what
// it is ("a 1920 x 1080 PNG that is not a find's screen").
bool ForeignPng(const std::filesystem::path& path, const std::string& code, std::string& what);

// Whether the file at `path` is a find's PNG of `code` of the gallery's
// making, whole enough to tell.
bool GalleryPng(const std::filesystem::path& path, const std::string& code);

}  // namespace ifs
