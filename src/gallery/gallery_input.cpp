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

// The rule of the kept pictures in a rule's file, if it is there and whole.
std::optional<KeepRule> RuleOfFile(const std::filesystem::path& path) {
  std::string text, ignored;
  if (!ReadTextFile(path, text, ignored)) return std::nullopt;
  return KeepRuleOfJson(text);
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
    if (!run) {
      std::error_code exists;
      const std::filesystem::path script = folder / DataScriptName(source);
      if (std::filesystem::exists(script, exists)) {
        in.damaged_script = script.string() + " is not a data script of the page (cut off, emptied or another "
                            "file): it is written again from " + CatalogueName(source);
      }
      in.run.keep = RuleOfFile(folder / KeepRuleFileName(source));
    }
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

// The run of records whose summary `summary` gives (or, for a part that
// stopped short, one of its run's other parts gives, with the part's own
// shard): its finds' seed and picks, the page's run.
void TakeRun(const RunSummary& summary, const Shard& shard, const Picks& picks, const std::string& program,
             GallerySourceInput& in) {
  in.source = shard;
  for (Find& e : in.entries) {
    e.seed = summary.seed;
    e.picks = picks;
  }
  GalleryRun& run = in.run;
  run.seed = summary.seed;
  run.jobs = std::max(1u, summary.jobs);
  run.shard = in.source.text();
  run.streams.clear();
  for (unsigned j = 0; j < run.jobs; ++j) run.streams.push_back(in.source.index * run.jobs + j);
  run.program = program;
  run.command = RepeatCommand(program, {run.seed, run.jobs, in.source, summary.count, picks}, false);
  run.inspect = InspectTemplate(program, picks);
  in.from_records = true;
}

// Records without their summary taken as a part of the run of `whole`
// (another part's summary): its shard from its searches' streams; false
// with the reason when they cannot be one.
bool TakeStoppedShort(const std::filesystem::path& path, const RunSummary& whole, const Picks& picks,
                      const std::string& program, std::size_t cut, GallerySourceInput& in, std::string& why) {
  Shard run_shard;
  std::string ignored;
  if (whole.shard.empty() || !ParseShard(whole.shard, run_shard, ignored)) {
    why = path.string() + " has no summary line, and the other records are not of a sharded run to take it from";
    return false;
  }
  const unsigned jobs = std::max(1u, whole.jobs);
  if (in.entries.empty()) {
    why = path.string() + " has no summary line and no whole record: nothing of it can be taken";
    return false;
  }
  const unsigned index = in.entries.front().stream / jobs;
  for (const Find& e : in.entries) {
    if (e.stream / jobs != index || index >= run_shard.parts) {
      why = path.string() + " has no summary line, and its records are not of one part of the run of seed " +
            std::to_string(whole.seed) + " (--jobs " + std::to_string(jobs) + ", " +
            std::to_string(run_shard.parts) + " parts)";
      return false;
    }
  }
  TakeRun(whole, Shard{index, run_shard.parts}, picks, program, in);
  RunSummary own = whole;
  own.shard = in.source.text();
  in.stopped_short = path.string() + " stops short of its end (no summary line: its part was killed): " +
                     std::to_string(in.entries.size()) + " whole records taken as part " + in.source.text() +
                     (cut > 0 ? " (a cut-off last line left out)" : "") + "; to have all of it, run the part again: " +
                     RepeatCommand(program, {whole.seed, jobs, in.source, whole.count, picks}, false) + " --json > " +
                     path.string();
  return true;
}

// The records of `path`; a file that stops without its summary (a killed
// part: its last line may be cut off, and is left out) comes back with
// `summary` empty and `cut` telling whether a line was left out.
bool ReadRecords(const std::filesystem::path& path, const Picks& picks, const std::string& program,
                 GallerySourceInput& in, std::optional<RunSummary>& summary, std::size_t& cut, std::string& why) {
  std::string text;
  if (!ReadTextFile(path, text, why)) {
    why = "--records " + why;
    return false;
  }
  summary.reset();
  cut = 0;
  std::size_t number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    ++number;
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) {
      // A last line without its newline: cut off where the run was killed.
      cut = 1;
      break;
    }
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
    return true;  // taken with the summary of another part of its run
  }
  if (cut > 0) {
    why = path.string() + " line " + std::to_string(number) + " is cut off (no newline at its end)";
    return false;
  }
  Shard shard;
  if (std::string ignored; !summary->shard.empty() && !ParseShard(summary->shard, shard, ignored)) {
    why = path.string() + ": the summary's shard \"" + summary->shard + "\" is not I/N";
    return false;
  }
  if (summary->stats.picks > 0 && !picks.any()) {
    why = path.string() + ": its run had picks (" + std::to_string(summary->stats.picks) +
          " candidates turned away by them): give the same --min-dimension, --max-lyapunov, --min-coverage and "
          "--min-spread";
    return false;
  }
  TakeRun(*summary, shard, picks, program, in);
  in.run.summary = StatsJson(summary->stats, summary->seconds);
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
  std::vector<std::filesystem::path> paths;  // each one's file
  std::optional<RunSummary> whole;  // a summary of the run, for the parts that stopped short
  struct Short {
    std::filesystem::path path;
    GallerySourceInput in;
    std::size_t cut = 0;
  };
  std::vector<Short> stopped;
  for (const std::filesystem::path& path : options.records) {
    GallerySourceInput in;
    std::optional<RunSummary> summary;
    std::size_t cut = 0;
    if (!ReadRecords(path, options.picks, options.program, in, summary, cut, why)) return false;
    if (!summary) {
      stopped.push_back({path, std::move(in), cut});
      continue;
    }
    if (!whole) whole = summary;
    records.push_back(std::move(in));
    paths.push_back(path);
  }
  for (Short& s : stopped) {
    if (!whole) {
      why = s.path.string() +
            " has no summary line (the last line of the --json output, which gives the run's seed): its part was "
            "ended before its end; give it with the records of another part of its run, or run it again";
      return false;
    }
    if (!TakeStoppedShort(s.path, *whole, options.picks, options.program, s.cut, s.in, why)) return false;
    records.push_back(std::move(s.in));
    paths.push_back(s.path);
  }
  for (std::size_t k = 0; k < records.size(); ++k) {
    const GallerySourceInput& in = records[k];
    for (std::size_t o = 0; o < k; ++o) {
      if (records[o].source == in.source) {
        why = paths[k].string() + " is of the same part of a run as another records file (" +
              (in.source.sharded() ? "shard " + in.source.text() : "not sharded") + ")";
        return false;
      }
    }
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
