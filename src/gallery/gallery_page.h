#pragma once
// The gallery's page, index.html: one self-contained file (its style sheet
// and scripts inlined), assembled from src/gallery/page/ when the program
// is built and held in it. Writing it fills in one thing, the list of the
// data scripts it reads.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ifs {

// The assembled page as built into the program, its list still empty.
std::string_view GalleryPageTemplate();

// The page that reads `data_scripts` (names in the folder).
std::string GalleryPage(const std::vector<std::string>& data_scripts);

// Writes folder/index.html atomically; false with the reason.
bool WriteGalleryPage(const std::filesystem::path& folder, const std::vector<std::string>& data_scripts,
                      std::string& why);

}  // namespace ifs
