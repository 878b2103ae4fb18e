#include "gallery/gallery_page.h"

#include "gallery/gallery_names.h"
#include "output/atomic_file.h"
#include "output/json.h"

namespace ifs {
namespace {

constexpr std::string_view kSourcesPlaceholder = "/*IFS_GALLERY_SOURCES*/[]";

}  // namespace

std::string GalleryPage(const std::vector<std::string>& data_scripts) {
  std::string list = "[";
  for (std::size_t k = 0; k < data_scripts.size(); ++k) {
    if (k > 0) list += ',';
    list += JsonString(data_scripts[k]);
  }
  list += "]";
  std::string page(GalleryPageTemplate());
  // The build made sure that the placeholder is there, once.
  const std::size_t at = page.find(kSourcesPlaceholder);
  if (at != std::string::npos) page.replace(at, kSourcesPlaceholder.size(), list);
  return page;
}

bool WriteGalleryPage(const std::filesystem::path& folder, const std::vector<std::string>& data_scripts,
                      std::string& why) {
  const std::string page = GalleryPage(data_scripts);
  return WriteFileAtomically(folder / kGalleryPageName,
                             {reinterpret_cast<const std::uint8_t*>(page.data()), page.size()}, why);
}

}  // namespace ifs
