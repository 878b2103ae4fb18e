#include "gallery/gallery_rebuild.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

#include "gallery/data_script.h"
#include "gallery/find_histograms.h"
#include "gallery/find_measures.h"
#include "gallery/gallery_names.h"
#include "gallery/gallery_page.h"
#include "gallery/own_pictures.h"
#include "output/atomic_file.h"
#include "output/image_names.h"
#include "output/png_check.h"
#include "output/thumbnail.h"
#include "output/png_keys.h"
#include "output/text_file.h"
#include "state/code.h"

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
  std::string foreign;
  const std::filesystem::path png = folder / PngFileName(entry.code);
  entry.png = std::filesystem::exists(png, ec) && !ForeignPng(png, entry.code, foreign) ? PngFileName(entry.code) : "";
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
    if (in.live) {
      warn(catalogue + " is being written by a run that is still going: its pictures, data and state are left alone");
      continue;
    }
    if (!in.stopped_short.empty()) {
      warn(in.stopped_short);
      damaged = true;
    }
    if (in.usable()) {
      // The chunks of its rows are written again; a damaged one is named.
      for (std::size_t chunk = 0;; ++chunk) {
        const std::filesystem::path path = folder / ChunkScriptName(in.source, chunk);
        std::string text, ignored;
        if (!ReadTextFile(path, text, ignored)) break;
        if (IsChunkScript(text, SourceId(in.source))) continue;
        warn(path.string() + " is not a chunk of the page's rows (cut off, emptied or another file): it is written "
             "again from " + CatalogueName(in.source));
        damaged = true;
      }
    }
    if (!in.damaged_script.empty() && !in.live) {
      warn(in.damaged_script + (in.run.keep ? " (its pictures kept by the rule in " + KeepRuleFileName(in.source) + ")"
                                            : ""));
      damaged = true;
    }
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
    const std::string what = !in.has_catalogue        ? script + " has no catalogue (" + CatalogueName(in.source) + ")"
                             : !in.unreadable.empty() ? in.unreadable
                                                      : "no line of " + catalogue + " is a find";
    warn(what + (in.script_only ? ": its data script is listed as it is, its finds not built again"
                                : ": its finds are left out"));
  }
  return damaged;
}

// The rule each usable source's pictures are kept by: its run's own, with
// the options over it; none where neither has one (every find keeps its
// pictures, as galleries made before kept sets, whose finds all had their
// PCX files). Options over no rule keep PCX files only where asked, or
// where the catalogue's lines name them (a gallery from before kept sets).
void ChooseRules(const RebuildOptions& options, std::vector<GallerySourceInput>& sources) {
  for (GallerySourceInput& in : sources) {
    if (!in.usable()) continue;
    std::optional<KeepRule> rule = in.run.keep;
    if (options.keep_count || options.keep_by || options.keep_per_family || options.keep_pcx) {
      const bool names_pcx = std::any_of(in.entries.begin(), in.entries.end(), [](const Find& e) { return !e.file.empty(); });
      KeepRule given = rule.value_or(KeepRule{kDefaultKeep, kDefaultKeepOrder, names_pcx});
      if (options.keep_count) given.count = *options.keep_count;
      if (options.keep_by) given.by = *options.keep_by;
      if (options.keep_per_family) given.per_family = *options.keep_per_family;
      given.pcx = given.pcx || options.keep_pcx;
      rule = given;
    }
    in.run.keep = rule;
  }
}

// Whether the source's finds keep PCX files: all of them without a kept
// set, the kept ones where its rule says so.
bool KeepsPcx(const GallerySourceInput& in) { return !in.run.keep || in.run.keep->pcx; }

// A source as its pictures are to be: its kept finds only, with their PCX
// files' owners, where it has a kept set.
GallerySourceInput AsKept(const GallerySourceInput& in) {
  if (!in.run.keep || !in.usable()) return in;
  const KeptFinds kept = ChooseKept(in.entries, *in.run.keep);
  // The last line to name each PCX file.
  std::map<std::string, std::size_t> last_written;
  for (std::size_t k = 0; k < in.entries.size(); ++k) {
    if (!in.entries[k].file.empty()) last_written[in.entries[k].file] = k;
  }
  GallerySourceInput out = in;
  out.entries.clear();
  for (std::size_t k : kept.kept) {
    const Find& e = in.entries[k];
    out.entries.push_back(e);
    const auto last = last_written.find(ImageFileName(e.code));
    out.pcx_written.push_back(last != last_written.end() && last->second == k);
  }
  out.owns_pcx = kept.owns_pcx;
  return out;
}

// The sources that are parts of one run, each group in the order of the
// sources: the shards of one seed, --jobs and number of parts, of one run
// in the folder, kept by one rule. A source that is none of these is a group alone.
std::vector<std::vector<std::size_t>> RunsOf(const std::vector<GallerySourceInput>& sources) {
  std::vector<std::vector<std::size_t>> runs;
  for (std::size_t s = 0; s < sources.size(); ++s) {
    const GallerySourceInput& in = sources[s];
    const auto same_run = [&](const std::vector<std::size_t>& run) {
      const GallerySourceInput& first = sources[run.front()];
      return in.usable() && in.run.keep && in.source.sharded() && first.usable() && first.source.sharded() &&
             first.run.keep == in.run.keep && first.run.seed == in.run.seed && first.run.jobs == in.run.jobs &&
             first.source.parts == in.source.parts && first.source.run == in.source.run;
    };
    const auto run = std::find_if(runs.begin(), runs.end(), same_run);
    if (run == runs.end()) {
      runs.push_back({s});
    } else {
      run->push_back(s);
    }
  }
  return runs;
}

// The kept sets of the parts of one run, chosen over all their finds at
// once as the run made at once chooses its own (the families worked out
// for as many of them as that takes), each part keeping its own finds of
// it. A PCX file named by finds of several parts was written last by one
// that no catalogue can tell: none of them is taken to be in it.
void KeepAsOne(const std::vector<GallerySourceInput>& sources, const std::vector<std::size_t>& run, unsigned threads,
               std::vector<GallerySourceInput>& kept) {
  std::vector<GallerySourceInput> whole(1);
  whole[0].run = sources[run.front()].run;
  std::vector<std::size_t> part_of;
  for (std::size_t s : run) {
    const std::vector<Find>& entries = sources[s].entries;
    whole[0].entries.insert(whole[0].entries.end(), entries.begin(), entries.end());
    part_of.insert(part_of.end(), entries.size(), s);
  }
  GiveFamilies(whole, threads);
  const std::vector<Find>& finds = whole[0].entries;
  const KeptFinds chosen = ChooseKept(finds, *whole[0].run.keep);
  std::map<std::string, std::size_t> last_written;
  std::map<std::string, std::set<std::size_t>> written_by;
  for (std::size_t k = 0; k < finds.size(); ++k) {
    if (finds[k].file.empty()) continue;
    last_written[finds[k].file] = k;
    written_by[finds[k].file].insert(part_of[k]);
  }
  for (std::size_t s : run) {
    kept[s] = sources[s];
    kept[s].entries.clear();
    kept[s].owns_pcx.clear();
    kept[s].pcx_written.clear();
  }
  for (std::size_t i = 0; i < chosen.kept.size(); ++i) {
    const std::size_t k = chosen.kept[i];
    GallerySourceInput& out = kept[part_of[k]];
    out.entries.push_back(finds[k]);
    out.owns_pcx.push_back(chosen.owns_pcx[i]);
    const auto last = last_written.find(ImageFileName(finds[k].code));
    out.pcx_written.push_back(last != last_written.end() && last->second == k && written_by[last->first].size() == 1);
  }
}

// Every source as its pictures are to be: the parts of one run kept as
// one, the others each by itself.
std::vector<GallerySourceInput> KeptSets(std::vector<GallerySourceInput>& sources, unsigned threads) {
  std::vector<GallerySourceInput> kept(sources.size());
  for (const std::vector<std::size_t>& run : RunsOf(sources)) {
    if (run.size() > 1) {
      KeepAsOne(sources, run, threads, kept);
      continue;
    }
    std::vector<GallerySourceInput> one(1);
    one[0] = std::move(sources[run.front()]);
    GiveFamilies(one, threads);
    sources[run.front()] = std::move(one[0]);
    kept[run.front()] = AsKept(sources[run.front()]);
  }
  return kept;
}

// Removes the pictures of the finds of sources with a kept set whose names
// no kept find of any source has, nor any find of a source left alone; how
// many files went.
std::size_t RemoveUnkept(const std::filesystem::path& folder, const std::vector<GallerySourceInput>& sources,
                         const std::vector<GallerySourceInput>& kept, const std::vector<GallerySourceInput>& left_alone,
                         std::string& why) {
  std::set<std::string> codes, pcx;
  for (const GallerySourceInput& in : kept) {
    for (const Find& e : in.entries) {
      codes.insert(e.code);
      if (KeepsPcx(in)) pcx.insert(ImageFileName(e.code));
    }
  }
  // Every picture a source left alone may name is its.
  for (const GallerySourceInput& in : left_alone) {
    for (const Find& e : in.entries) {
      codes.insert(e.code);
      pcx.insert(ImageFileName(e.code));
    }
  }
  // A live run's pictures are its own: none that a line of it names goes.
  for (const GallerySourceInput& in : sources) {
    if (!in.live) continue;
    for (const Find& e : in.entries) {
      if (!e.png.empty() || !e.thumb.empty()) codes.insert(e.code);
      if (!e.file.empty()) pcx.insert(e.file);
    }
  }
  std::set<std::filesystem::path> gone;
  for (const GallerySourceInput& in : sources) {
    if (!in.run.keep || !in.usable()) continue;
    for (const Find& e : in.entries) {
      if (codes.count(e.code) == 0) {
        std::string foreign;  // another's file at the name stays
        if (!ForeignPng(folder / PngFileName(e.code), e.code, foreign)) gone.insert(folder / PngFileName(e.code));
        gone.insert(folder / ThumbPath(e.code));
      }
      if (pcx.count(ImageFileName(e.code)) == 0) gone.insert(folder / ImageFileName(e.code));
    }
  }
  std::size_t removed = 0;
  for (const std::filesystem::path& path : gone) {
    std::error_code ec;
    if (std::filesystem::remove(path, ec)) {
      ++removed;
    } else if (ec && why.empty()) {
      why = "could not remove " + path.string() + ": " + ec.message();
    }
  }
  return removed;
}

// Removes the pictures of the gallery's making that no line of any source
// names (a find's PNG by its texts, a thumbnail by its name in thumbs/);
// how many went. Nothing while a source is live or its lines are unknown.
std::size_t RemoveUnnamed(const std::filesystem::path& folder, const std::vector<GallerySourceInput>& sources,
                          std::string& why) {
  std::set<std::string> named;
  for (const GallerySourceInput& in : sources) {
    if (in.live || (!in.usable() && in.script_only)) return 0;
    for (const Find& e : in.entries) named.insert(e.code);
  }
  std::vector<std::filesystem::path> gone;
  std::error_code ec;
  for (const auto& [dir, thumbs] : {std::pair{folder, false}, std::pair{folder / kThumbFolder, true}}) {
    for (const auto& item : std::filesystem::directory_iterator(dir, ec)) {
      const std::filesystem::path& path = item.path();
      const std::string code = path.stem().string();
      if (path.extension() != ".png" || !IsValidCode(code) || named.count(code) != 0) continue;
      if (!item.is_regular_file(ec)) continue;
      if (thumbs || GalleryPng(path, code)) gone.push_back(path);
    }
  }
  std::size_t removed = 0;
  for (const std::filesystem::path& path : gone) {
    if (std::filesystem::remove(path, ec)) {
      ++removed;
    } else if (ec && why.empty()) {
      why = "could not remove " + path.string() + ": " + ec.message();
    }
  }
  return removed;
}

// The page's data of one source: its chunks and its index, the rows its
// kept finds (all of its finds without a kept set), with the histograms of
// all. Chunks of an earlier writing beyond the new ones are removed.
bool WriteSourceData(const std::filesystem::path& folder, const GallerySourceInput& in, const GallerySourceInput& kept,
                     std::string& why) {
  FindHistograms histograms;
  for (const Find& e : in.entries) histograms.Add(e);
  std::vector<std::string> rows;
  PageIndex index;
  for (std::size_t k = 0; k < kept.entries.size(); ++k) {
    Find found = AsFound(folder, kept.entries[k]);
    const bool own_pcx = kept.owns_pcx.empty() || kept.owns_pcx[k];
    if (!kept.owns_pcx.empty()) {
      std::error_code ec;
      found.file =
          own_pcx && std::filesystem::exists(folder / ImageFileName(found.code), ec) ? ImageFileName(found.code) : "";
    }
    if (!own_pcx && KeepsPcx(in)) index.without_pcx.push_back(k);
    index.kept.push_back(k);
    rows.push_back(FindPageJson(found));
  }
  const std::string source_id = SourceId(in.source);
  std::size_t chunk = 0;
  for (; (chunk + 1) * kChunkRows <= rows.size(); ++chunk) {
    const auto first = rows.begin() + std::ptrdiff_t(chunk * kChunkRows);
    const std::vector<std::string> part(first, first + std::ptrdiff_t(kChunkRows));
    const std::string name = ChunkScriptName(in.source, chunk);
    if (!WriteText(folder / name, ChunkScript(source_id, chunk, chunk * kChunkRows, part), why)) return false;
    index.chunks.push_back(name);
  }
  index.first_tail_row = chunk * kChunkRows;
  index.tail.assign(rows.begin() + std::ptrdiff_t(index.first_tail_row), rows.end());
  index.finds = in.entries.size();
  index.histograms = histograms.Json();
  if (in.run.keep && !WriteText(folder / KeepRuleFileName(in.source), KeepRuleJson(*in.run.keep) + "\n", why)) {
    return false;
  }
  if (!WriteText(folder / DataScriptName(in.source), IndexScript(source_id, in.run, index), why)) return false;
  for (;; ++chunk) {
    std::error_code ec;
    if (!std::filesystem::remove(folder / ChunkScriptName(in.source, chunk), ec)) break;
  }
  return true;
}

}  // namespace

RebuildStatus RebuildGallery(const RebuildOptions& options, RebuildReport& report, std::string& why) {
  const std::filesystem::path& folder = options.input.folder;
  std::vector<GallerySourceInput> sources;
  if (!ReadGalleryInput(options.input, sources, why)) return RebuildStatus::kBadInput;
  // With only_run, the run's parts by their places among all the sources,
  // and the others, left alone.
  std::vector<std::size_t> places;
  std::vector<GallerySourceInput> left_alone;
  std::vector<std::size_t> left_places;
  if (options.only_run) {
    const RebuildOptions::Run& run = *options.only_run;
    std::vector<GallerySourceInput> parts;
    std::set<unsigned> ended;
    for (std::size_t s = 0; s < sources.size(); ++s) {
      GallerySourceInput& in = sources[s];
      if (in.source.parts == run.parts && in.run.seed == run.seed && in.run.jobs == run.jobs && !in.from_records) {
        if (in.usable() && in.run.ended) ended.insert(in.source.index);
        parts.push_back(std::move(in));
        places.push_back(s);
      } else {
        left_alone.push_back(std::move(in));
        left_places.push_back(s);
      }
    }
    if (ended.size() < run.parts) {
      report.parts_running = true;
      return RebuildStatus::kDone;
    }
    sources = std::move(parts);
  }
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
  if (!options.only_run) {  // a run that goes on beside it may have its temporaries there
    report.stale = RemoveStaleTemporaries(folder);
    report.stale += RemoveStaleTemporaries(folder / kThumbFolder);
  }
  std::error_code ec;
  std::filesystem::create_directories(folder / kThumbFolder, ec);
  if (ec) {
    why = "could not make " + (folder / kThumbFolder).string() + ": " + ec.message();
    return RebuildStatus::kFailed;
  }
  // The folders the page's commands write into (a file in the way is left, and only the commands fail).
  for (const std::string_view name : {kPosterFolder, kFilmFolder}) std::filesystem::create_directories(folder / name, ec);

  GiveWorth(sources, options.threads);
  ChooseRules(options, sources);
  const std::vector<GallerySourceInput> kept = KeptSets(sources, options.threads);
  RemakeOptions remake;
  remake.folder = folder;
  remake.threads = options.threads;
  remake.stop = options.stop;
  remake.warn = options.warn;
  remake.thumbnails = options.thumbnails;
  report.images = RemakeImages(kept, remake);
  if (options.stop != nullptr && options.stop->load()) return RebuildStatus::kStopped;
  std::string removal;
  report.removed = RemoveUnkept(folder, sources, kept, left_alone, removal);
  // The other runs' lines are not read with only_run: their pictures are left alone.
  if (!options.only_run) report.unnamed = RemoveUnnamed(folder, sources, removal);
  if (!removal.empty() && options.warn) options.warn("ifs-search: gallery: " + removal);

  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  report.finds = 0;
  report.scripts.clear();
  for (std::size_t s = 0; s < sources.size(); ++s) {
    GallerySourceInput& in = sources[s];
    if (in.script_only) report.scripts.push_back(DataScriptName(in.source));
    if (!in.usable()) continue;
    if (in.from_records) {
      std::string text;  // the catalogue's
      for (const Find& e : in.entries) text += CatalogueLine(AsFound(folder, e)) + "\n";
      if (!WriteText(folder / CatalogueName(in.source), text, why)) return RebuildStatus::kFailed;
    }
    in.run.ended = true;
    in.run.updated = now;
    if (!WriteSourceData(folder, in, kept[s], why)) return RebuildStatus::kFailed;
    report.finds += in.entries.size();
    if (in.run.keep) {
      report.kept_sets = true;
      report.kept += kept[s].entries.size();
    }
    report.scripts.push_back(DataScriptName(in.source));
  }
  if (options.only_run) {
    // The page lists the sources left alone too, each where it was.
    std::vector<std::pair<std::size_t, std::string>> listed;
    for (std::size_t s = 0; s < sources.size(); ++s) {
      if (sources[s].usable() || sources[s].script_only) listed.push_back({places[s], DataScriptName(sources[s].source)});
    }
    for (std::size_t s = 0; s < left_alone.size(); ++s) {
      std::error_code exists;
      const std::string script = DataScriptName(left_alone[s].source);
      if (std::filesystem::exists(folder / script, exists)) listed.push_back({left_places[s], script});
    }
    std::sort(listed.begin(), listed.end());
    report.scripts.clear();
    for (auto& [place, script] : listed) report.scripts.push_back(std::move(script));
  }
  if (!WriteGalleryPage(folder, report.scripts, why)) {
    why = "could not save " + (folder / kGalleryPageName).string() + ": " + why;
    return RebuildStatus::kFailed;
  }
  report.page_written = true;
  if (report.images.failed > 0) return RebuildStatus::kFailed;
  return damaged || report.images.foreign > 0 ? RebuildStatus::kPartly : RebuildStatus::kDone;
}

}  // namespace ifs
