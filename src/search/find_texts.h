#pragma once
// The forms of a find that kFindFields (search/find.h) gives besides its
// lines: the text chunks of a PNG (the search's find, inspect's picture, a
// poster: the code, the seed and stream, its two numbers in full and the
// measures of its form, where they were made), inspect's report of its
// numbers, and the list of the record's fields in --json's help.

#include <string>

#include "output/json.h"
#include "output/png_file.h"
#include "search/find.h"
#include "search/form_measures.h"

namespace ifs {

// The measures of a find's form, onto its fields.
void SetFormFields(const FormMeasures& form, Find& find);

// `software` first, then the chunk of each field that has one and a value,
// in the fields' order of chunks; the stream's only `with_stream`.
PngTexts FindPngTexts(const Find& find, const char* software = "ifs-search", bool with_stream = true);

// Inspect's report of the numbers of `find` that have a value: its lines
// ("coverage    0.2108 of the screen lit"), and its JSON members.
std::string FindReportLines(const Find& find);
void AddFindReport(const Find& find, JsonObject& json);

// The record's fields, "code, file, png, ..., job", for --json's help;
// the report's, "lyapunov, dimension, coverage, ...", for inspect's.
std::string RecordFieldList();
std::string ReportFieldList();

}  // namespace ifs
