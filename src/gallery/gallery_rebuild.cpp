#include "gallery/gallery_rebuild.h"

#include <chrono>

#include "gallery/data_script.h"
#include "gallery/gallery_names.h"
#include "gallery/gallery_page.h"
#include "output/thumbnail.h"
#include "output/atomic_file.h"
#include "output/image_names.h"

namespace ifs {
namespace {

bool WriteText(const std::filesystem::path& path, const std::string& text, std::string& why) {
  if (WriteFileAtomically(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, why)) return true;
  why = "could not save " + path.string() + ": " + why;
  return false;
}

// The entry as the gallery lists it now: its images by their names where
// they are there, "" where not.
Find AsFound(const std::filesystem::path& folder, Find entry) {
  std::error_code ec;
  entry.png = std::filesystem::exists(folder / PngFileName(entry.code), ec) ? PngFileName(entry.code) : "";
  entry.thumb = std::filesystem::exists(folder / ThumbPath(entry.code), ec) ? ThumbPath(entry.code) : "";
  return entry;
}

// Warns about what of each source's catalogue was left out; whether
// anything was.
bool WarnOfDamage(const RebuildOptions& options, const std::vector<GallerySourceInput>& sources) {
  const std::filesystem::path& folder = options.input.folder;
  auto warn = [&](const std::string& line) {
    if (options.warn) options.warn("ifs-search: gallery: " + line);
  };
  bool damaged = false;
  for (const GallerySourceInput& in : sources) {
    const std::string catalogue = (folder / CatalogueName(in.source)).string();
    const std::string script = (folder / DataScriptName(in.source)).string();
    for (const CatalogueDamage::Line& line : in.damage.skipped) {
      warn(catalogue + " line " + std::to_string(line.number) + " " + line.why + ": left out");
    }
    if (in.damage.repeats > 0) {
      warn(catalogue + ": " + std::to_string(in.damage.repeats) +
           " lines repeat the find of an earlier line (the same seed, stream and candidate): each find is taken once");
    }
    damaged = damaged || !in.damage.skipped.empty();
    if (in.usable()) continue;
    damaged = true;
    const std::string what = !in.has_catalogue      ? script + " has no catalogue (" + CatalogueName(in.source) + ")"
                             : !in.unreadable.empty() ? in.unreadable
                                                      : "no line of " + catalogue + " is a find";
    warn(what + (in.script_only ? ": its data script is listed as it is, its finds not built again"
                                : ": its finds are left out"));
  }
  return damaged;
}

}  // namespace

RebuildStatus RebuildGallery(const RebuildOptions& options, RebuildReport& report, std::string& why) {
  const std::filesystem::path& folder = options.input.folder;
  std::vector<GallerySourceInput> sources;
  if (!ReadGalleryInput(options.input, sources, why)) return RebuildStatus::kBadInput;
  // A folder that can be read need not be one that can be written.
  {
    AtomicFile probe(folder / kGalleryPageName);
    if (!probe.Open()) {
      why = "gallery: folder '" + folder.string() + "' cannot be written: " + probe.error();
      return RebuildStatus::kBadInput;
    }
  }
  if (ThumbFolderInTheWay(folder, why)) {
    why = "gallery: " + why;
    return RebuildStatus::kBadInput;
  }
  const bool damaged = WarnOfDamage(options, sources);
  report.stale = RemoveStaleTemporaries(folder);
  report.stale += RemoveStaleTemporaries(folder / kThumbFolder);
  std::error_code ec;
  std::filesystem::create_directories(folder / kThumbFolder, ec);
  if (ec) {
    why = "could not make " + (folder / kThumbFolder).string() + ": " + ec.message();
    return RebuildStatus::kFailed;
  }

  RemakeOptions remake;
  remake.folder = folder;
  remake.threads = options.threads;
  remake.stop = options.stop;
  remake.warn = options.warn;
  report.images = RemakeImages(sources, remake);
  if (options.stop != nullptr && options.stop->load()) return RebuildStatus::kStopped;

  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  report.finds = 0;
  report.scripts.clear();
  for (GallerySourceInput& in : sources) {
    if (in.script_only) report.scripts.push_back(DataScriptName(in.source));
    if (!in.usable()) continue;
    std::vector<std::string> lines;  // the page's
    std::string text;                // the catalogue's
    for (const Find& e : in.entries) {
      const Find found = AsFound(folder, e);
      lines.push_back(FindPageJson(found));
      if (in.from_records) text += CatalogueLine(found) + "\n";
    }
    if (in.from_records) {
      if (!WriteText(folder / CatalogueName(in.source), text, why)) return RebuildStatus::kFailed;
    }
    in.run.ended = true;
    in.run.updated = now;
    if (!WriteText(folder / DataScriptName(in.source), DataScript(SourceId(in.source), in.run, lines), why)) {
      return RebuildStatus::kFailed;
    }
    report.finds += in.entries.size();
    report.scripts.push_back(DataScriptName(in.source));
  }
  if (!WriteGalleryPage(folder, report.scripts, why)) {
    why = "could not save " + (folder / kGalleryPageName).string() + ": " + why;
    return RebuildStatus::kFailed;
  }
  report.page_written = true;
  if (report.images.failed > 0) return RebuildStatus::kFailed;
  return damaged ? RebuildStatus::kPartly : RebuildStatus::kDone;
}

}  // namespace ifs
