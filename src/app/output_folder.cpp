#include "app/output_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "gallery/gallery_names.h"
#include "output/atomic_file.h"
#include "platform/counted.h"
#include "platform/visible_text.h"

namespace ifs::app {
namespace {

std::string Quoted(const std::filesystem::path& path) { return ifs::Quoted(path.string()); }

}  // namespace

bool UsableOutputFolder(const std::filesystem::path& folder, std::string& why) {
  std::error_code ec;
  if (folder.empty()) {
    why = "the output folder must be named";
    return false;
  }
  const auto status = std::filesystem::status(folder, ec);
  if (!std::filesystem::exists(status)) {
    ec.clear();
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      why = "output folder " + Quoted(folder) + " cannot be made: " + ec.message();
      return false;
    }
  } else if (!std::filesystem::is_directory(status)) {
    why = "output folder " + Quoted(folder) + " is not a folder";
    return false;
  }
  AtomicFile probe(folder / "probe");
  if (!probe.Open()) {
    why = "output folder " + Quoted(folder) + " cannot be written: " + probe.error();
    return false;
  }
  return true;  // the probe goes away uncommitted
}

bool UsableOutputFile(const std::filesystem::path& file, std::string& why) {
  if (file.empty() || !file.has_filename()) {
    why = "the output file must be named, not " + Quoted(file);
    return false;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    why = Quoted(file) + " is a folder: the output must name a file";
    return false;
  }
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  if (!std::filesystem::is_directory(folder, ec)) {
    why = "cannot write " + Quoted(file) + ": its folder " + Quoted(folder) + " does not exist";
    return false;
  }
  // The probe's temporary fits any name the folder takes: the name itself
  // is held to the folder's limit.
  const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (longest > 0 && file.filename().string().size() > std::size_t(longest)) {
    why = "cannot write " + Quoted(file) + ": " + std::strerror(ENAMETOOLONG);
    return false;
  }
  AtomicFile probe(file);
  if (!probe.Open()) {
    why = "cannot write " + Quoted(file) + ": " + probe.error();
    return false;
  }
  return true;  // the probe goes away uncommitted
}

std::string StaleSweepLine(const StaleSweep& sweep, const std::filesystem::path& folder) {
  if (sweep.removed == 0 && sweep.failed == 0) return "";
  std::string line = "ifs-search: removed " + Counted(sweep.removed, "temporary file") + " in " + Quoted(folder) +
                     " that commands killed before they finished left behind";
  if (sweep.failed > 0) line += "; " + Counted(sweep.failed, "other") + " could not be removed (" + sweep.why + ")";
  return line;
}

std::string ClearStaleTemporaries(const std::filesystem::path& folder) {
  StaleSweep sweep = RemoveStaleTemporaries(folder);
  sweep += RemoveStaleTemporaries(folder / kThumbFolder);
  return StaleSweepLine(sweep, folder);
}

void ClearStaleTemporariesFor(const std::filesystem::path& output) {
  const std::filesystem::path folder = output.has_parent_path() ? output.parent_path() : ".";
  const std::string line = StaleSweepLine(RemoveStaleTemporaries(folder), folder);
  if (!line.empty()) std::fprintf(stderr, "%s\n", Visible(line).c_str());
}

}  // namespace ifs::app
