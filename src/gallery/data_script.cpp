#include "gallery/data_script.h"

#include <nlohmann/json.hpp>

#include <charconv>

#include "output/json.h"
#include "plan/repeat_command.h"
#include "platform/program_name.h"

namespace ifs {
namespace {

constexpr std::string_view kCallStart = "ifsGallery(";
constexpr std::string_view kChunkCallStart = "ifsGalleryChunk(";
constexpr std::string_view kCallEnd = ");";

template <typename Number>
std::string NumberList(const std::vector<Number>& numbers) {
  std::string out = "[";
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    if (k > 0) out += ',';
    out += std::to_string(numbers[k]);
  }
  return out + "]";
}

// The rows, one a line.
std::string RowList(const std::vector<std::string>& rows) {
  std::string out = "[";
  for (std::size_t k = 0; k < rows.size(); ++k) {
    out += k ? ",\n" : "\n";
    out += rows[k];
  }
  return out + "\n]";
}

std::string RunJson(const GalleryRun& run) {
  JsonObject r;
  r.Add("seed", std::string_view(std::to_string(run.seed)))
      .Add("jobs", run.jobs)
      .Add("shard", run.shard)
      .AddRaw("streams", NumberList(run.streams))
      .Add("ended", run.ended);
  if (run.count > 0) r.Add("count", run.count);
  if (!run.ended_by.empty()) r.Add("ended_by", run.ended_by);
  r.AddRaw("updated", std::to_string(run.updated))
      .Add("program", run.program)
      .Add("command", run.command)
      .Add("inspect", run.inspect);
  if (!run.summary.empty()) r.AddRaw("summary", run.summary);
  if (run.keep) r.AddRaw("keep", KeepRuleJson(*run.keep));
  return r.str();
}

// The rule in a JSON object; none when it is not one.
std::optional<KeepRule> KeepRuleOf(const nlohmann::json& keep) {
  if (!keep.is_object()) return std::nullopt;
  const std::optional<KeepOrder> by = KeepOrderNamed(keep.value("by", ""));
  if (!by) return std::nullopt;
  // A run from before PCX files were left out kept them, and one from
  // before families kept any number of one.
  return KeepRule{keep.value("count", std::size_t{0}), *by, keep.value("pcx", true),
                  keep.value("per_family", std::size_t{0})};
}

// The run's seed: a string of digits, or a number in the scripts of older
// versions; none when it is neither.
std::optional<std::uint64_t> SeedOf(const nlohmann::json& run) {
  const auto it = run.find("seed");
  if (it == run.end()) return 0;
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  if (!it->is_string()) return std::nullopt;
  const std::string text = it->get<std::string>();
  std::uint64_t seed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return seed;
}

}  // namespace

std::string DataScript(std::string_view source_id, const GalleryRun& run, const std::vector<std::string>& find_lines) {
  std::string text = std::string(kCallStart);
  text += "{\"version\":2,\"source\":" + JsonString(source_id) + ",\"run\":" + RunJson(run) + ",\"finds\":";
  text += RowList(find_lines);
  text += "}";
  text += kCallEnd;
  text += "\n";
  return text;
}

std::string IndexScript(std::string_view source_id, const GalleryRun& run, const PageIndex& index) {
  std::vector<std::string> chunks;
  for (const std::string& name : index.chunks) chunks.push_back(JsonString(name));
  std::string text = std::string(kCallStart);
  text += "{\"version\":3,\"source\":" + JsonString(source_id) + ",\"run\":" + RunJson(run);
  text += ",\"count\":" + std::to_string(index.finds);
  text += ",\"histograms\":" + (index.histograms.empty() ? std::string("{}") : index.histograms);
  text += ",\"chunks\":[";
  for (std::size_t k = 0; k < chunks.size(); ++k) text += (k ? "," : "") + chunks[k];
  text += "],\"first_tail_row\":" + std::to_string(index.first_tail_row);
  text += ",\"kept\":" + NumberList(index.kept);
  text += ",\"without_pcx\":" + NumberList(index.without_pcx);
  text += ",\"tail\":" + RowList(index.tail);
  text += "}";
  text += kCallEnd;
  text += "\n";
  return text;
}

std::string ChunkScript(std::string_view source_id, std::size_t chunk, std::uint64_t first_row,
                        const std::vector<std::string>& rows) {
  std::string text = std::string(kChunkCallStart);
  text += "{\"version\":3,\"source\":" + JsonString(source_id) + ",\"chunk\":" + std::to_string(chunk) +
          ",\"first\":" + std::to_string(first_row) + ",\"rows\":" + RowList(rows) + "}";
  text += kCallEnd;
  text += "\n";
  return text;
}

std::optional<GalleryRun> RunOfDataScript(std::string_view text, std::string_view source_id) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  if (!text.starts_with(kCallStart) || !text.ends_with(kCallEnd)) return std::nullopt;
  text = text.substr(kCallStart.size(), text.size() - kCallStart.size() - kCallEnd.size());
  const nlohmann::json data = nlohmann::json::parse(text, nullptr, false);
  if (data.is_discarded() || !data.is_object() || data.value("source", "") != source_id) return std::nullopt;
  const auto found = data.find("run");
  if (found == data.end() || !found->is_object()) return std::nullopt;
  const nlohmann::json& j = *found;
  GalleryRun run;
  try {
    const std::optional<std::uint64_t> seed = SeedOf(j);
    if (!seed) return std::nullopt;
    run.seed = *seed;
    run.jobs = j.value("jobs", 1u);
    run.shard = j.value("shard", "");
    run.streams = j.value("streams", std::vector<unsigned>{});
    run.ended = j.value("ended", false);
    run.count = j.value("count", std::uint64_t{0});
    run.ended_by = j.value("ended_by", "");
    run.updated = j.value("updated", std::int64_t{0});
    // Data written before they named the program ran it by its name.
    run.program = j.value("program", std::string(kProgramName));
    run.command = j.value("command", "");
    run.inspect =
        j.contains("inspect") ? j.value("inspect", "") : InspectTemplate(run.program, {}) + j.value("inspect_args", "");
    const auto summary = j.find("summary");
    if (summary != j.end() && summary->is_object()) run.summary = summary->dump();
    const auto keep = j.find("keep");
    if (keep != j.end()) run.keep = KeepRuleOf(*keep);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;  // a field of another type: not one of ours
  }
  return run;
}

bool IsChunkScript(std::string_view text, std::string_view source_id) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  if (!text.starts_with(kChunkCallStart) || !text.ends_with(");")) return false;
  text = text.substr(kChunkCallStart.size(), text.size() - kChunkCallStart.size() - 2);
  const nlohmann::json data = nlohmann::json::parse(text, nullptr, false);
  return !data.is_discarded() && data.is_object() && data.value("source", "") == source_id &&
         data.contains("rows") && data["rows"].is_array();
}

std::string KeepRuleJson(const KeepRule& rule) {
  JsonObject keep;
  keep.Add("count", std::uint64_t(rule.count)).Add("by", KeepOrderName(rule.by)).Add("pcx", rule.pcx);
  keep.Add("per_family", std::uint64_t(rule.per_family));
  return keep.str();
}

std::optional<KeepRule> KeepRuleOfJson(std::string_view text) {
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  try {
    return KeepRuleOf(j);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace ifs
