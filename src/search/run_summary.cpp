#include "search/run_summary.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <limits>

#include "output/json.h"

namespace ifs {
namespace {

using Json = nlohmann::json;

JsonObject Counts(const SearchStats& s, bool rejected) {
  JsonObject o;
  for (const StatsField& f : kStatsFields) {
    if (IsRejection(f) == rejected) o.Add(f.key, s.*f.member);
  }
  return o;
}

// The counts at the top, "seconds", whatever `more` adds, then "rejected".
template <class More>
std::string SummaryObject(const SearchStats& s, double seconds, More&& more) {
  JsonObject o = Counts(s, false);
  o.Add("seconds", seconds);
  more(o);
  o.Add("rejected", Counts(s, true));
  return o.str();
}

std::string CountList(const SearchStats& s, bool rejected) {
  std::string out;
  for (const StatsField& f : kStatsFields) {
    if (IsRejection(f) != rejected) continue;
    if (!out.empty()) out += ", ";
    out += std::to_string(s.*f.member) + " " + std::string(f.key);
  }
  return out;
}

// Reads a whole number at `key` of `object`; `required` says whether it
// must be there.
class WholeReader {
 public:
  WholeReader(const Json& object, std::string& why) : object_(object), why_(why) {}

  template <class T>
  bool Whole(std::string_view key, T& out, bool required) {
    const auto it = object_.find(std::string(key));
    if (it == object_.end()) return !required || Fail("it has no \"" + std::string(key) + "\"");
    if (!it->is_number_unsigned() && !(it->is_number_integer() && it->template get<std::int64_t>() >= 0)) {
      return Fail("its \"" + std::string(key) + "\" is not a whole number");
    }
    const std::uint64_t value = it->template get<std::uint64_t>();
    if (value > std::numeric_limits<T>::max()) {
      return Fail("its \"" + std::string(key) + "\" is not at most " + std::to_string(std::numeric_limits<T>::max()));
    }
    out = T(value);
    return true;
  }
  bool Fail(std::string why) {
    why_ = std::move(why);
    return false;
  }

 private:
  const Json& object_;
  std::string& why_;
};

}  // namespace

std::string SummaryRecordJson(const RunSummary& r) {
  const std::string summary = SummaryObject(r.stats, r.seconds, [&](JsonObject& o) {
    o.Add("seed", r.seed).Add("jobs", r.jobs);
    if (!r.shard.empty()) o.Add("shard", r.shard);
    if (r.count) o.Add("count", *r.count);
  });
  return JsonObject().AddRaw("summary", summary).str();
}

std::string SummaryText(const RunSummary& r) {
  char seconds[48];
  std::snprintf(seconds, sizeof seconds, "%.1f", r.seconds);
  return "ifs-search: " + CountList(r.stats, false) + " in " + seconds + " s (rejected: " + CountList(r.stats, true) +
         "); seed " + std::to_string(r.seed);
}

std::string StatsJson(const SearchStats& stats, double seconds) {
  return SummaryObject(stats, seconds, [](JsonObject&) {});
}

bool ReadSummary(const Json& object, RunSummary& summary, std::string& why) {
  summary = RunSummary{};
  WholeReader r(object, why);
  if (!r.Whole("seed", summary.seed, true) || !r.Whole("jobs", summary.jobs, false)) return false;
  if (const auto shard = object.find("shard"); shard != object.end()) {
    if (!shard->is_string()) return r.Fail("its \"shard\" is not a string");
    summary.shard = shard->get<std::string>();
  }
  if (object.contains("count")) {
    std::uint64_t count = 0;
    if (!r.Whole("count", count, true)) return false;
    summary.count = count;
  }
  for (const StatsField& f : kStatsFields) {
    if (!IsRejection(f) && !r.Whole(f.key, summary.stats.*f.member, f.required)) return false;
  }
  const auto seconds = object.find("seconds");
  if (seconds == object.end()) return r.Fail("it has no \"seconds\"");
  if (!seconds->is_number()) return r.Fail("its \"seconds\" is not a number");
  summary.seconds = seconds->get<double>();
  const auto rejected = object.find("rejected");
  if (rejected == object.end()) return true;
  if (!rejected->is_object()) return r.Fail("its \"rejected\" is not an object");
  WholeReader q(*rejected, why);
  for (const StatsField& f : kStatsFields) {
    if (IsRejection(f) && !q.Whole(f.key, summary.stats.*f.member, false)) return false;
  }
  return true;
}

std::string StatsFieldsJson() {
  std::string out = "[";
  for (const StatsField& f : kStatsFields) {
    JsonObject o;
    o.Add("key", f.key);
    if (IsRejection(f)) o.Add("rejected", true);
    const char* role = f.funnel == FunnelRole::kTotal      ? "total"
                       : f.funnel == FunnelRole::kRejected ? "rejected"
                       : f.funnel == FunnelRole::kAccepted ? "accepted"
                                                           : "";
    if (*role != '\0') o.Add("funnel", role).Add("label", f.funnel_label).Add("title", f.funnel_title);
    out += (out.size() > 1 ? ",\n  " : "\n  ") + o.str();
  }
  return out + "\n]";
}

}  // namespace ifs
