#include "search/find_lines.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "output/json.h"
#include "state/code.h"

namespace ifs {
namespace {

using Json = nlohmann::json;

// The forms of a find.
enum class Form { kRecordJson, kRecordText, kCatalogue, kPage };

unsigned PlaceOf(Form form) {
  switch (form) {
    case Form::kRecordJson:
      return kInRecord;
    case Form::kRecordText:
      return kInText;
    case Form::kCatalogue:
    case Form::kPage:
      return kInCatalogue;
  }
  return 0;
}

bool InRecords(Form form) { return form == Form::kRecordJson || form == Form::kRecordText; }

// Whether `field` of `find` is written in `form`.
bool Written(const FindField& field, const Find& find, Form form, const RecordForm& records) {
  if ((field.places & PlaceOf(form)) == 0) return false;
  switch (field.when) {
    case FieldWhen::kAlways:
      return true;
    case FieldWhen::kWithPng:
      return !InRecords(form) || records.png;
    case FieldWhen::kWithJobs:
      return !InRecords(form) || records.jobs;
    case FieldWhen::kWhenSet:
      return (find.picks.*std::get<std::optional<double> Picks::*>(field.member)).has_value();
    case FieldWhen::kWhenMeasured:
      return std::isfinite(find.*std::get<double Find::*>(field.member));
    case FieldWhen::kWhenKnown:
      return !(find.*std::get<std::string Find::*>(field.member)).empty();
  }
  return false;
}

// Calls `use` with a reference to the field's value in `find`.
template <class FindT, class Use>
decltype(auto) WithValue(const FindField& field, FindT& find, Use&& use) {
  return std::visit(
      [&](auto member) -> decltype(auto) {
        if constexpr (std::is_same_v<decltype(member), std::optional<double> Picks::*>) {
          return use(find.picks.*member);
        } else {
          return use(find.*member);
        }
      },
      field.member);
}

void AddJson(JsonObject& o, const FindField& field, const Find& find, Form form) {
  WithValue(field, find, [&](const auto& value) {
    using T = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<T, std::optional<double>>) {
      o.Add(field.key, *value);
    } else if constexpr (std::is_same_v<T, std::string>) {
      o.Add(field.key, std::string_view(value));
    } else if constexpr (std::is_same_v<T, double>) {
      o.Add(field.key, value);
    } else if (field.kind == FieldKind::kSeed && form == Form::kPage) {
      o.Add(field.key, std::string_view(std::to_string(value)));
    } else {
      o.Add(field.key, std::uint64_t(value));
    }
  });
}

std::string Fixed(double value, int decimals) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

std::string TextOf(const FindField& field, const Find& find) {
  return WithValue(field, find, [&](const auto& value) -> std::string {
    using T = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<T, std::optional<double>>) {
      return value ? JsonNumber(*value) : std::string();
    } else if constexpr (std::is_same_v<T, std::string>) {
      return value;
    } else if constexpr (std::is_same_v<T, double>) {
      return field.text_decimals < 0 ? JsonNumber(value) : Fixed(value, field.text_decimals);
    } else {
      return std::to_string(value);
    }
  });
}

std::string JsonForm(const Find& find, Form form, const RecordForm& records = {}) {
  JsonObject o;
  for (const FindField& field : kFindFields) {
    if (Written(field, find, form, records)) AddJson(o, field, find, form);
  }
  return o.str();
}

// One field of `object` into `find`; false with the reason.
bool ReadField(const Json& object, const FindField& field, Find& find, std::string& why) {
  const std::string key(field.key);
  const auto it = object.find(key);
  if (it == object.end()) {
    if (!field.required) return true;
    why = "it has no \"" + key + "\"";
    return false;
  }
  const auto wrong = [&](const std::string& what) {
    why = "its \"" + key + "\" is not " + what;
    return false;
  };
  return WithValue(field, find, [&](auto& value) -> bool {
    using T = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<T, std::string>) {
      if (!it->is_string()) return wrong("a string");
      value = it->template get<std::string>();
    } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, std::optional<double>>) {
      if (!it->is_number()) return wrong("a number");
      value = it->template get<double>();
    } else {
      if (!it->is_number_unsigned() && !(it->is_number_integer() && it->template get<std::int64_t>() >= 0)) {
        return wrong("a whole number");
      }
      const std::uint64_t whole = it->template get<std::uint64_t>();
      constexpr std::uint64_t kMost = std::numeric_limits<T>::max();
      if (whole > kMost) return wrong("at most " + std::to_string(kMost));
      value = T(whole);
    }
    return true;
  });
}

// The fields of `place` read from `object`, then the checks of their values.
bool ReadFind(const Json& object, unsigned place, Find& find, std::string& why) {
  find = Find{};
  for (const FindField& field : kFindFields) {
    if ((field.places & place) != 0 && !ReadField(object, field, find, why)) return false;
  }
  if (!IsValidCode(find.code)) {
    why = "\"" + find.code + "\" is not a code";
    return false;
  }
  if (find.candidate == 0) {
    why = "its candidate is 0 (the search counts them from 1)";
    return false;
  }
  return true;
}

std::string_view KindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::kText:
      return "text";
    case FieldKind::kReal:
      return "real";
    case FieldKind::kCount:
      return "count";
    case FieldKind::kSeed:
      return "seed";
  }
  return "";
}

}  // namespace

bool FieldHasValue(const FindField& field, const Find& find) {
  return WithValue(field, find, [&](const auto& value) {
    using T = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<T, std::optional<double>>) {
      return value.has_value();
    } else if constexpr (std::is_same_v<T, double>) {
      return field.when != FieldWhen::kWhenMeasured || std::isfinite(value);
    } else {
      return true;
    }
  });
}

std::string FieldValueText(const FindField& field, const Find& find) {
  return WithValue(field, find, [&](const auto& value) -> std::string {
    using T = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<T, std::optional<double>>) {
      return value ? JsonNumber(*value) : "";
    } else if constexpr (std::is_same_v<T, std::string>) {
      return value;
    } else if constexpr (std::is_same_v<T, double>) {
      return JsonNumber(value);
    } else {
      return std::to_string(value);
    }
  });
}

double FieldNumber(const FindField& field, const Find& find) {
  return WithValue(field, find, [&](const auto& value) -> double {
    using T = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<T, std::optional<double>>) {
      return value ? *value : 0;
    } else if constexpr (std::is_same_v<T, std::string>) {
      return 0;
    } else {
      return double(value);
    }
  });
}

std::string FindRecordJson(const Find& find, const RecordForm& form) { return JsonForm(find, Form::kRecordJson, form); }

std::string FindRecordText(const Find& find, const RecordForm& form) {
  std::vector<std::string> words;
  std::optional<std::size_t> files_at;  // where the files the find was saved as are named
  bool saved = false;
  for (const FindField& field : kFindFields) {
    if (!Written(field, find, Form::kRecordText, form)) continue;
    const std::string value = TextOf(field, find);
    if (!field.text_saved.empty()) {
      if (!files_at) files_at = words.size();
      if (!value.empty()) words.push_back(std::string(field.text_saved) + " " + value);
      saved = saved || !value.empty();
      continue;
    }
    words.push_back(field.text_labelled ? std::string(field.key) + " " + value : value);
  }
  if (files_at && !saved) words.insert(words.begin() + std::ptrdiff_t(*files_at), "line only");
  std::string line;
  for (const std::string& w : words) line += (line.empty() ? "" : "  ") + w;
  return line;
}

std::string CatalogueLine(const Find& find) { return JsonForm(find, Form::kCatalogue); }

std::string FindPageJson(const Find& find) { return JsonForm(find, Form::kPage); }

namespace {

Json ParseObject(std::string_view line, std::string& why) {
  Json object = Json::parse(line, nullptr, false);
  if (object.is_discarded() || !object.is_object()) {
    why = "it is not a JSON object";
    return Json();
  }
  return object;
}

}  // namespace

bool ParseCatalogueLine(std::string_view line, Find& find, std::string& why) {
  const Json object = ParseObject(line, why);
  return !object.is_null() && ReadFind(object, kInCatalogue, find, why);
}

bool ParseRecordLine(std::string_view line, RecordKind& kind, Find& find, RunSummary& summary, std::string& why) {
  const Json object = ParseObject(line, why);
  if (object.is_null()) return false;
  const auto it = object.find("summary");
  if (it == object.end()) {
    kind = RecordKind::kFind;
    return ReadFind(object, kInRecord, find, why);
  }
  kind = RecordKind::kSummary;
  if (!it->is_object()) {
    why = "its \"summary\" is not an object";
    return false;
  }
  return ReadSummary(*it, summary, why);
}

std::string FindFieldsJson() {
  std::vector<const FindField*> rows;
  for (const FindField& field : kFindFields) rows.push_back(&field);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const FindField* a, const FindField* b) { return a->page.view < b->page.view; });
  std::string out = "[";
  for (const FindField* f : rows) {
    const FieldPage& p = f->page;
    JsonObject o;
    o.Add("key", f->key).Add("label", p.label.empty() ? f->key : p.label).Add("kind", KindName(f->kind));
    if (!p.name.empty()) o.Add("name", p.name);
    if (!p.short_label.empty()) o.Add("short", p.short_label);
    if (!p.card.empty()) o.Add("card", p.card);
    if (!p.filter.empty()) o.Add("filter", p.filter);
    if (p.sort) o.Add("sort", true);
    if (p.histogram) o.Add("histogram", true);
    out += (out.size() > 1 ? ",\n  " : "\n  ") + o.str();
  }
  return out + "\n]";
}

}  // namespace ifs
