#include "gallery/gallery_input.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "gallery/catalogue_file.h"
#include "gallery/run_catalogue.h"
#include "output/text_file.h"
#include "plan/repeat_command.h"

namespace ifs {
namespace {

// What can be told of a source's run from its finds alone.
GalleryRun RunOfFinds(const GallerySourceInput& in, const std::string& program) {
  GalleryRun run;
  run.program = program;
  run.shard = in.source.text();
  std::set<unsigned> streams;
  Picks picks;
  if (!in.entries.empty()) {
    run.seed = in.entries.front().seed;
    picks = in.entries.front().picks;
  }
  for (const Find& e : in.entries) {
    streams.insert(e.stream);
    // Part I of N runs the streams I x J .. I x J + J - 1: J is at least
    // what holds every stream found.
    run.jobs = std::max(run.jobs, (e.stream + in.source.index + 1) / (in.source.index + 1));
  }
  run.streams.assign(streams.begin(), streams.end());
  run.command = RepeatCommand(program, {run.seed, run.jobs, in.source, std::nullopt, picks}, true);
  run.inspect = InspectTemplate(program, picks);
  return run;
}

// What a source's data script says of its run, if it is one of ours.
std::optional<GalleryRun> RunOfScript(const std::filesystem::path& folder, const GallerySource& source) {
  std::string text, ignored;
  if (!ReadTextFile(folder / DataScriptName(source), text, ignored)) return std::nullopt;
  return RunOfDataScript(text, SourceId(source));
}

bool ReadCatalogues(const std::filesystem::path& folder, const std::string& program,
                    std::vector<GallerySourceInput>& sources, std::string& why) {
  std::error_code ec;
  std::vector<GallerySource> found, scripts;
  for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = item.path().filename().string();
    // A catalogue's name that is not a file (a folder, say) is a source
    // whose catalogue cannot be read, and is named so.
    if (const auto source = SourceOfCatalogue(name)) found.push_back(*source);
    if (const auto source = SourceOfDataScript(name); source && item.is_regular_file(ec)) scripts.push_back(*source);
  }
  if (ec) {
    why = "folder '" + folder.string() + "' cannot be read: " + ec.message();
    return false;
  }
  for (const GallerySource& source : found) {
    GallerySourceInput in;
    in.source = source;
    const std::optional<GalleryRun> run = RunOfScript(folder, source);
    in.live = CatalogueIsLive(folder / CatalogueName(source));
    if (!ReadCatalogueFile(folder / CatalogueName(source), in.entries, in.damage, in.unreadable)) in.entries.clear();
    in.script_only = in.live || (!in.usable() && run);
    in.run = run ? *run : RunOfFinds(in, program);
    sources.push_back(std::move(in));
  }
  // A data script whose catalogue is gone.
  for (const GallerySource& source : scripts) {
    if (std::find(found.begin(), found.end(), source) != found.end()) continue;
    const std::optional<GalleryRun> run = RunOfScript(folder, source);
    if (!run) continue;
    GallerySourceInput in;
    in.source = source;
    in.run = *run;
    in.has_catalogue = false;
    in.script_only = true;
    sources.push_back(std::move(in));
  }
  return true;
}

bool ReadRecords(const std::filesystem::path& path, const Picks& picks, const std::string& program,
                 GallerySourceInput& in, std::string& why) {
  std::string text;
  if (!ReadTextFile(path, text, why)) {
    why = "--records " + why;
    return false;
  }
  std::optional<RunSummary> summary;
  std::size_t number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    ++number;
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    const std::string where = path.string() + " line " + std::to_string(number);
    if (summary) {
      why = where + " follows the summary: the records must be those of one run";
      return false;
    }
    RecordKind kind;
    Find entry;
    RunSummary s;
    std::string reason;
    if (!ParseRecordLine(line, kind, entry, s, reason)) {
      why = where + " is not a record of the search's --json output: " + reason;
      return false;
    }
    if (kind == RecordKind::kSummary) {
      summary = s;
    } else {
      in.entries.push_back(std::move(entry));
    }
  }
  if (!summary) {
    why = path.string() + " has no summary line (the last line of the --json output), which gives the run's seed";
    return false;
  }
  in.source = Shard{};
  if (std::string ignored; !summary->shard.empty() && !ParseShard(summary->shard, in.source, ignored)) {
    why = path.string() + ": the summary's shard \"" + summary->shard + "\" is not I/N";
    return false;
  }
  if (summary->stats.picks > 0 && !picks.any()) {
    why = path.string() + ": its run had picks (" + std::to_string(summary->stats.picks) +
          " candidates turned away by them): give the same --min-dimension, --max-lyapunov, --min-coverage and "
          "--min-spread";
    return false;
  }
  for (Find& e : in.entries) {
    e.seed = summary->seed;
    e.picks = picks;
  }
  GalleryRun& run = in.run;
  run.seed = summary->seed;
  run.jobs = std::max(1u, summary->jobs);
  run.shard = in.source.text();
  for (unsigned j = 0; j < run.jobs; ++j) run.streams.push_back(in.source.index * run.jobs + j);
  run.program = program;
  run.command = RepeatCommand(program, {run.seed, run.jobs, in.source, summary->count, picks}, false);
  run.inspect = InspectTemplate(program, picks);
  run.summary = StatsJson(summary->stats, summary->seconds);
  in.from_records = true;
  return true;
}

}  // namespace

bool ReadGalleryInput(const GalleryInputOptions& options, std::vector<GallerySourceInput>& sources, std::string& why) {
  sources.clear();
  std::error_code ec;
  if (!std::filesystem::is_directory(options.folder, ec)) {
    why = "gallery: '" + options.folder.string() + "' is not a folder";
    return false;
  }
  if (!ReadCatalogues(options.folder, options.program, sources, why)) return false;
  std::vector<GallerySourceInput> records;
  for (const std::filesystem::path& path : options.records) {
    GallerySourceInput in;
    if (!ReadRecords(path, options.picks, options.program, in, why)) return false;
    for (const GallerySourceInput& other : records) {
      if (other.source == in.source) {
        why = path.string() + " is of the same part of a run as another records file (" +
              (in.source.sharded() ? "shard " + in.source.text() : "not sharded") + ")";
        return false;
      }
    }
    records.push_back(std::move(in));
  }
  for (GallerySourceInput& in : records) {
    std::erase_if(sources, [&](const GallerySourceInput& s) { return s.source == in.source; });
    sources.push_back(std::move(in));
  }
  std::stable_sort(sources.begin(), sources.end(), [](const GallerySourceInput& a, const GallerySourceInput& b) {
    return ListedBefore(a.source, b.source);
  });
  if (std::none_of(sources.begin(), sources.end(), [](const GallerySourceInput& in) { return in.usable(); })) {
    // The first catalogue that could not be used says why.
    for (const GallerySourceInput& in : sources) {
      if (in.live) {
        why = "gallery: nothing to build: " + (options.folder / CatalogueName(in.source)).string() +
              " is being written by a run that is still going, and the gallery of a live run is its own";
        return false;
      }
      const std::filesystem::path catalogue = options.folder / CatalogueName(in.source);
      if (!in.unreadable.empty()) {
        why = "gallery: nothing could be read: " + in.unreadable;
        return false;
      }
      if (!in.damage.skipped.empty()) {
        const std::size_t more = in.damage.skipped.size() - 1;
        why = "gallery: nothing could be read: " + catalogue.string() + " line " +
              std::to_string(in.damage.skipped.front().number) + " " + in.damage.skipped.front().why +
              (more > 0 ? " (and " + std::to_string(more) + " more lines)" : "");
        return false;
      }
    }
    why = "gallery: '" + options.folder.string() +
          "' holds no catalogue (catalogue.jsonl or catalogue-I-of-N.jsonl, which --gallery writes): for a folder "
          "searched without it, give the run's --json records with --records FILE";
    return false;
  }
  return true;
}

}  // namespace ifs
