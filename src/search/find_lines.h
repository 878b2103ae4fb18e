#pragma once
// A find in each of the forms it is written in, and read back, all made
// from its fields' one declaration (kFindFields, search/find.h).

#include <string>
#include <string_view>

#include "search/find.h"
#include "search/run_summary.h"

namespace ifs {

// What the records of a run say beyond the fields every record has.
struct RecordForm {
  bool png = false;   // the run saves PNG copies (--png): each record names its own
  bool jobs = false;  // the run (all its parts) has several searches: each record names its job
};

// The search's record of a find: a JSON object, or the text line.
std::string FindRecordJson(const Find& find, const RecordForm& form);
std::string FindRecordText(const Find& find, const RecordForm& form);

// The find's catalogue line (without the newline).
std::string CatalogueLine(const Find& find);

// The find as the page's data carry it: its catalogue line with the seed
// as a string of digits.
std::string FindPageJson(const Find& find);

// A catalogue line read back; false with the reason when it is not one.
bool ParseCatalogueLine(std::string_view line, Find& find, std::string& why);

// One line of the search's --json records read back: a find (the fields
// a record has; its seed is the summary's) or the summary. False with the
// reason when it is neither.
enum class RecordKind { kFind, kSummary };
bool ParseRecordLine(std::string_view line, RecordKind& kind, Find& find, RunSummary& summary, std::string& why);

// The page's list of a find's fields, in the order of its large view: a
// JSON array of {key, label, kind, ...} (gallery/page_fields.cpp).
std::string FindFieldsJson();

// Whether `field` of `find` has a value (a measure: a number; a pick: set).
bool FieldHasValue(const FindField& field, const Find& find);
// Its value as the JSON forms write it, unquoted: the text, the shortest
// real that reads back, the digits.
std::string FieldValueText(const FindField& field, const Find& find);
// Its value as a number (0 for a text).
double FieldNumber(const FindField& field, const Find& find);

}  // namespace ifs
