#include "gallery/catalogue_entry.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "output/json.h"
#include "state/code.h"

namespace ifs {
namespace {

using Json = nlohmann::json;

// The fields of a find, read from `object` into `entry`; `seed`: whether
// the object must carry its seed (a catalogue line does, a record not).
class FieldReader {
 public:
  FieldReader(const Json& object, std::string& why) : object_(object), why_(why) {}

  bool Text(const char* key, std::string& out, bool required = true) {
    const auto it = object_.find(key);
    if (it == object_.end()) return !required || Missing(key);
    if (!it->is_string()) return Wrong(key, "a string");
    out = it->get<std::string>();
    return true;
  }
  bool Real(const char* key, double& out) {
    const auto it = object_.find(key);
    if (it == object_.end()) return Missing(key);
    if (!it->is_number()) return Wrong(key, "a number");
    out = it->get<double>();
    return true;
  }
  bool Real(const char* key, std::optional<double>& out) {
    if (!object_.contains(key)) return true;
    double value = 0;
    if (!Real(key, value)) return false;
    out = value;
    return true;
  }
  bool Whole(const char* key, std::uint64_t& out, bool required = true,
             std::uint64_t most = std::numeric_limits<std::uint64_t>::max()) {
    const auto it = object_.find(key);
    if (it == object_.end()) return !required || Missing(key);
    if (!it->is_number_unsigned() && !(it->is_number_integer() && it->get<std::int64_t>() >= 0)) {
      return Wrong(key, "a whole number");
    }
    out = it->get<std::uint64_t>();
    if (out > most) return Wrong(key, "at most " + std::to_string(most));
    return true;
  }
  bool Whole(const char* key, unsigned& out, bool required = true) {
    std::uint64_t value = out;
    if (!Whole(key, value, required, std::numeric_limits<unsigned>::max())) return false;
    out = unsigned(value);
    return true;
  }

 private:
  bool Missing(const char* key) {
    why_ = std::string("it has no \"") + key + "\"";
    return false;
  }
  bool Wrong(const char* key, const std::string& what) {
    why_ = std::string("its \"") + key + "\" is not " + what;
    return false;
  }

  const Json& object_;
  std::string& why_;
};

bool ReadFind(const Json& object, CatalogueEntry& entry, bool with_seed, std::string& why) {
  FieldReader r(object, why);
  entry = CatalogueEntry{};
  Find& f = entry.find;
  if (!(r.Text("code", f.code) && r.Text("file", f.file) && r.Text("png", entry.png, false) &&
        r.Text("thumb", entry.thumb, false) && r.Real("lyapunov", f.lyapunov) && r.Real("dimension", f.dimension) &&
        r.Whole("candidate", f.candidate) && r.Whole("iterations", f.iterations) &&
        (!with_seed || r.Whole("seed", f.seed)) && r.Whole("stream", f.stream) && r.Whole("job", entry.job, false) &&
        r.Real("min_dimension", entry.picks.min_dimension) && r.Real("max_lyapunov", entry.picks.max_lyapunov))) {
    return false;
  }
  if (!IsValidCode(f.code)) {
    why = "\"" + f.code + "\" is not a code";
    return false;
  }
  if (f.candidate == 0) {
    why = "its candidate is 0 (the search counts them from 1)";
    return false;
  }
  return true;
}

Json ParseObject(std::string_view line, std::string& why) {
  Json object = Json::parse(line, nullptr, false);
  if (object.is_discarded() || !object.is_object()) {
    why = "it is not a JSON object";
    return Json();
  }
  return object;
}

}  // namespace

std::string CatalogueLine(const CatalogueEntry& entry) {
  const Find& f = entry.find;
  JsonObject o;
  o.Add("code", f.code)
      .Add("file", f.file)
      .Add("png", entry.png)
      .Add("thumb", entry.thumb)
      .Add("lyapunov", f.lyapunov)
      .Add("dimension", f.dimension)
      .Add("candidate", f.candidate)
      .Add("iterations", f.iterations)
      .Add("seed", f.seed)
      .Add("stream", f.stream)
      .Add("job", entry.job);
  if (entry.picks.min_dimension) o.Add("min_dimension", *entry.picks.min_dimension);
  if (entry.picks.max_lyapunov) o.Add("max_lyapunov", *entry.picks.max_lyapunov);
  return o.str();
}

bool ParseCatalogueLine(std::string_view line, CatalogueEntry& entry, std::string& why) {
  const Json object = ParseObject(line, why);
  return !object.is_null() && ReadFind(object, entry, true, why);
}

bool ParseRecordLine(std::string_view line, RecordKind& kind, CatalogueEntry& entry, RecordsSummary& summary,
                     std::string& why) {
  const Json object = ParseObject(line, why);
  if (object.is_null()) return false;
  const auto it = object.find("summary");
  if (it == object.end()) {
    kind = RecordKind::kFind;
    return ReadFind(object, entry, false, why);
  }
  kind = RecordKind::kSummary;
  if (!it->is_object()) {
    why = "its \"summary\" is not an object";
    return false;
  }
  summary = RecordsSummary{};
  SearchStats& s = summary.stats;
  FieldReader r(*it, why);
  if (!(r.Whole("seed", summary.seed) && r.Whole("jobs", summary.jobs, false) && r.Text("shard", summary.shard, false) &&
        r.Whole("candidates", s.candidates) && r.Whole("accepted", s.accepted) &&
        r.Whole("iterations", s.iterations) && r.Real("seconds", summary.seconds))) {
    return false;
  }
  const auto rejected = it->find("rejected");
  if (rejected != it->end()) {
    if (!rejected->is_object()) {
      why = "its \"rejected\" is not an object";
      return false;
    }
    FieldReader q(*rejected, why);
    if (!(q.Whole("escaped", s.escaped, false) && q.Whole("dimension", s.rejected_dimension, false) &&
          q.Whole("lyapunov", s.rejected_lyapunov, false) && q.Whole("both", s.rejected_both, false) &&
          q.Whole("degenerate", s.degenerate, false) && q.Whole("picks", s.picks, false))) {
      return false;
    }
  }
  return true;
}

}  // namespace ifs
