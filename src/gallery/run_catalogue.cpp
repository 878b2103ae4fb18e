#include "gallery/run_catalogue.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "gallery/data_script.h"
#include "output/text_file.h"

namespace ifs {
namespace {

// Whether the catalogue of `source` holds the lines of `run`: its data
// script says the same seed and searches, or, without one, its first line
// is a find of the same seed by one of the run's searches.
bool HoldsThisRun(const std::filesystem::path& folder, const GallerySource& source, const RunOfProcess& run) {
  std::string text, ignored;
  if (ReadTextFile(folder / DataScriptName(source), text, ignored)) {
    if (const std::optional<GalleryRun> script = RunOfDataScript(text, SourceId(source))) {
      return script->seed == run.seed && script->shard == run.shard.text() && script->streams == run.streams;
    }
  }
  std::ifstream in(folder / CatalogueName(source));
  std::string line, reason;
  Find first;
  if (!std::getline(in, line) || !ParseCatalogueLine(line, first, reason)) return false;
  return first.seed == run.seed && std::find(run.streams.begin(), run.streams.end(), first.stream) != run.streams.end();
}

}  // namespace

CatalogueClaim ClaimRunCatalogue(const std::filesystem::path& folder, const RunOfProcess& run,
                                 CatalogueAppender& appender, GallerySource& source, std::string& why) {
  for (unsigned number = 1;; ++number) {
    source = GallerySource(run.shard, number);
    const std::filesystem::path path = folder / CatalogueName(source);
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) continue;  // not a file: not ours
    std::string reason;
    switch (appender.Claim(path, reason)) {
      case FileLock::kHeld:
        why = path.string() + " is being written by a run that is still going: give another --output, or wait for it "
                              "to end";
        return CatalogueClaim::kHeld;
      case FileLock::kFailed:
        why = "could not open " + path.string() + ": " + reason;
        return CatalogueClaim::kFailed;
      case FileLock::kTaken:
      case FileLock::kUnsupported:
        break;
    }
    if (appender.Size() > 0 && !HoldsThisRun(folder, source, run)) {
      appender.Release();  // another run's lines: the next name
      continue;
    }
    if (reason.empty()) return CatalogueClaim::kClaimed;
    why = "the file system of " + folder.string() + " takes no locks (" + reason +
          "): a second run in this folder at once is not refused";
    return CatalogueClaim::kUnlocked;
  }
}

bool CatalogueIsLive(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  std::string ignored;
  const bool live = LockedByAnother(fd, ignored) == FileLock::kHeld;
  ::close(fd);
  return live;
}

}  // namespace ifs
