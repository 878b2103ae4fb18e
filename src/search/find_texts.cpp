#include "search/find_texts.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "search/find_lines.h"

namespace ifs {
namespace {

// The fields a report names: every one with a line of inspect's report.
bool Reported(const FindField& field) { return field.report.decimals >= 0; }

}  // namespace

void SetFormFields(const FormMeasures& form, Find& find) {
  find.coverage = form.coverage;
  find.spread = form.spread;
  find.balance = form.balance;
  find.worth = form.worth;
}

PngTexts FindPngTexts(const Find& find, const char* software, bool with_stream) {
  std::vector<const FindField*> chunks;
  for (const FindField& field : kFindFields) {
    if (field.png.place > 0) chunks.push_back(&field);
  }
  std::sort(chunks.begin(), chunks.end(),
            [](const FindField* a, const FindField* b) { return a->png.place < b->png.place; });
  PngTexts texts = {{png_key::kSoftware, software}};
  for (const FindField* field : chunks) {
    if (field->member == FindMember(&Find::stream) && !with_stream) continue;
    if (FieldHasValue(*field, find)) texts.emplace_back(field->png.key, FieldValueText(*field, find));
  }
  return texts;
}

std::string FindReportLines(const Find& find) {
  std::string lines;
  for (const FindField& field : kFindFields) {
    if (!Reported(field) || !FieldHasValue(field, find)) continue;
    char line[160];
    std::snprintf(line, sizeof line, "%-12s%.*f%.*s\n", std::string(field.key).c_str(), field.report.decimals,
                  FieldNumber(field, find), int(field.report.after.size()), field.report.after.data());
    lines += line;
  }
  return lines;
}

void AddFindReport(const Find& find, JsonObject& json) {
  for (const FindField& field : kFindFields) {
    if (Reported(field) && FieldHasValue(field, find)) json.Add(field.key, FieldNumber(field, find));
  }
}

std::string ReportFieldList() {
  std::string list;
  for (const FindField& field : kFindFields) {
    if (Reported(field)) list += (list.empty() ? "" : ", ") + std::string(field.key);
  }
  return list;
}

std::string RecordFieldList() {
  std::string list;
  for (const FindField& field : kFindFields) {
    if ((field.places & kInRecord) != 0) list += (list.empty() ? "" : ", ") + std::string(field.key);
  }
  return list;
}

}  // namespace ifs
