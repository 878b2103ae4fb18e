#include "app/output_folder.h"

#include "output/atomic_file.h"

namespace ifs::app {

bool UsableOutputFolder(const std::filesystem::path& folder, std::string& why) {
  std::error_code ec;
  const auto status = std::filesystem::status(folder, ec);
  if (ec || !std::filesystem::exists(status)) {
    why = "output folder '" + folder.string() + "' does not exist";
    return false;
  }
  if (!std::filesystem::is_directory(status)) {
    why = "output folder '" + folder.string() + "' is not a folder";
    return false;
  }
  AtomicFile probe(folder / "probe");
  if (!probe.Open()) {
    why = "output folder '" + folder.string() + "' cannot be written: " + probe.error();
    return false;
  }
  return true;  // the probe goes away uncommitted
}

}  // namespace ifs::app
