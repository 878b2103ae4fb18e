#include "gallery/data_script.h"

#include <nlohmann/json.hpp>

#include <charconv>

#include "output/json.h"
#include "plan/repeat_command.h"

namespace ifs {
namespace {

constexpr std::string_view kCallStart = "ifsGallery(";
constexpr std::string_view kCallEnd = ");";

std::string StreamList(const std::vector<unsigned>& streams) {
  std::string out = "[";
  for (std::size_t k = 0; k < streams.size(); ++k) {
    if (k > 0) out += ',';
    out += std::to_string(streams[k]);
  }
  return out + "]";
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
  JsonObject r;
  r.Add("seed", std::string_view(std::to_string(run.seed)))
      .Add("jobs", run.jobs)
      .Add("shard", run.shard)
      .AddRaw("streams", StreamList(run.streams))
      .Add("ended", run.ended)
      .AddRaw("updated", std::to_string(run.updated))
      .Add("command", run.command)
      .Add("inspect", run.inspect);
  if (!run.summary.empty()) r.AddRaw("summary", run.summary);
  std::string text = std::string(kCallStart);
  text += "{\"version\":2,\"source\":" + JsonString(source_id) + ",\"run\":" + r.str() + ",\"finds\":[";
  for (std::size_t k = 0; k < find_lines.size(); ++k) {
    text += k ? ",\n" : "\n";
    text += find_lines[k];
  }
  text += "\n]}";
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
    run.updated = j.value("updated", std::int64_t{0});
    run.command = j.value("command", "");
    run.inspect = j.contains("inspect") ? j.value("inspect", "")
                                        : InspectTemplate({}) + j.value("inspect_args", "");
    const auto summary = j.find("summary");
    if (summary != j.end() && summary->is_object()) run.summary = summary->dump();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;  // a field of another type: not one of ours
  }
  return run;
}

}  // namespace ifs
