#pragma once
// A find: an accepted attractor as the run's records tell it, and the one
// declaration of its fields, kFindFields, from which every form of a find
// follows (search/find_lines.h, search/find_texts.h): the search's record
// (the --json line and the text line, and --json's help), the PNG text
// chunks of a find, of inspect's picture and of a poster, inspect's report, the gallery's catalogue line (written, and
// read back with `ifs-search gallery`), the --json records read back (`gallery
// --records`), the finds in the page's data scripts, and the page's own
// list of fields (its large view, sorts, range filters, histograms and
// cards), which the build writes from this table (gallery/page_fields.cpp).
//
// To add a field: give Find its member, give kFindFields its row (where it
// is written, whether a line read back must have it, what the page does
// with it, its PNG text chunk and its line in inspect's report), and set it
// where the find is made (FindOf, search/accept.cpp).
// Nothing else in C++ changes, and the page needs no edit: it lists the
// field in the large view and sorts, filters, draws and shows it on the
// cards as the row's `page` says.
//
// The find is taken at the acceptance, so that it can be reported once its
// files are written; by then the search has long moved on.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "output/png_keys.h"
#include "search/picks.h"

namespace ifs {

struct Find {
  std::string code;
  std::string file;      // the PCX file's name in the output folder; "" when it was not saved
  std::string png;       // the PNG copy (--png), relative to the folder; "" when none or not saved
  std::string thumb;     // the gallery's thumbnail, thumbs/<code>.png; "" when none or not saved
  double lyapunov = 0;   // bits per iteration
  double dimension = 0;  // correlation dimension
  // The measures of its form, made at its acceptance (search/form_measures.h);
  // not a number when they were not made (a line written before they were).
  double coverage = std::numeric_limits<double>::quiet_NaN();  // lit share of the screen's plot area
  double spread = std::numeric_limits<double>::quiet_NaN();    // its bulk's box over its box of nearly all
  double balance = std::numeric_limits<double>::quiet_NaN();   // twice the less likely map's probability
  double worth = std::numeric_limits<double>::quiet_NaN();     // the score of its picture, 0 to 1
  std::string family;  // the family of its shape (search/shape_fingerprint.h); "" when not worked out
  std::uint64_t candidate = 0;                                 // its number among its search's candidates
  std::uint64_t iterations = 0;                                // the search's iterations up to it, its own included
  std::uint64_t seed = 0;
  unsigned stream = 0;  // the random stream of its search (inspect --stream)
  unsigned job = 0;     // its search's place among the searches of the whole run (all its parts)
  Picks picks;          // the run's --min-dimension, --max-lyapunov, --min-coverage, --min-spread
};

// How a field's value is held and written.
enum class FieldKind {
  kText,   // a string
  kReal,   // a double, written in full: the shortest form that reads back as the same double
  kCount,  // a whole number
  kSeed,   // a whole number of 64 bits: a JSON number in the records and the catalogue, a string of
           // digits in the page's data (a browser reads JSON numbers as doubles, exact to 2^53 only)
};

// Where a field is written.
enum FieldPlace : unsigned {
  kInRecord = 1u << 0,     // the search's --json record
  kInText = 1u << 1,       // the search's text record line
  kInCatalogue = 1u << 2,  // the catalogue line, and the page's data
};

// When it is written there.
enum class FieldWhen {
  kAlways,
  kWithPng,       // in the records only for a run with --png
  kWithJobs,      // in the records only for a run of several searches (all its parts together)
  kWhenSet,       // only when it has a value (the picks)
  kWhenMeasured,  // only when it is a number (the measures of form)
  kWhenKnown,     // only when it is not "" (the family, worked out for the finds that may be kept)
};

// What the page does with a field. Every field is a row of the large view;
// `label` names it there ("" for the key itself).
struct FieldPage {
  std::string_view label = {};
  int view = 0;                       // its place among the large view's rows, lowest first
  std::string_view name = {};         // the field in a sentence ("correlation dimension")
  std::string_view short_label = {};  // in the toolbar ("Dimension")
  std::string_view card = {};         // its label on a card, "" when a card does not show it
  std::string_view filter = {};       // the fragment's key of a range filter of it (d: dmin, dmax); "" none
  bool sort = false;                  // the grid can be sorted by it
  bool histogram = false;             // a histogram of it above the grid
};

// Its text chunk in a find's PNG, inspect's picture and a poster: the
// chunk's key, and its place among the find's chunks (0: not written).
struct FieldPng {
  std::string_view key = {};
  int place = 0;
};

// Its line in inspect's report: the value with `decimals` fixed decimals
// and the words after it (decimals below 0: no line), where it has a value.
struct FieldReport {
  int decimals = -1;
  std::string_view after = {};
};

// The member a field is held in (the picks' within Find::picks).
using FindMember = std::variant<std::string Find::*, double Find::*, std::uint64_t Find::*, unsigned Find::*,
                                std::optional<double> Picks::*>;

struct FindField {
  std::string_view key;  // in every JSON form
  FindMember member;
  FieldKind kind;
  unsigned places = 0;  // FieldPlace bits
  FieldWhen when = FieldWhen::kAlways;
  // A line read back must have it (in the forms it is written in). A field
  // added later is not required, so that the lines written before it stay
  // readable.
  bool required = false;
  // In the text line: "key value" or the value alone, with `decimals`
  // fixed decimals (-1: as written in JSON). A file the find is saved as
  // is "saved name" (`saved` the kind of file: "pcx", "png"), left out
  // when it was not saved; a line that names no file says "line only".
  bool text_labelled = false;
  int text_decimals = -1;
  std::string_view text_saved = {};
  FieldPage page = {};
  FieldPng png = {};
  FieldReport report = {};
};

// In the order every form writes them.
inline constexpr FindField kFindFields[] = {
    {.key = "code",
     .member = &Find::code,
     .kind = FieldKind::kText,
     .places = kInRecord | kInText | kInCatalogue,
     .required = true,
     .page = {.label = "Code", .view = 0},
     .png = {png_key::kCode, 1}},
    {.key = "file",
     .member = &Find::file,
     .kind = FieldKind::kText,
     .places = kInRecord | kInText | kInCatalogue,
     .required = true,
     .text_saved = "pcx",
     .page = {.label = "PCX file", .view = 80}},
    {.key = "png",
     .member = &Find::png,
     .kind = FieldKind::kText,
     .places = kInRecord | kInText | kInCatalogue,
     .when = FieldWhen::kWithPng,
     .text_saved = "png",
     .page = {.label = "PNG", .view = 81}},
    {.key = "thumb",
     .member = &Find::thumb,
     .kind = FieldKind::kText,
     .places = kInCatalogue,
     .page = {.label = "Thumbnail", .view = 82}},
    {.key = "lyapunov",
     .member = &Find::lyapunov,
     .kind = FieldKind::kReal,
     .places = kInRecord | kInText | kInCatalogue,
     .required = true,
     .text_labelled = true,
     .text_decimals = 6,
     .page = {.label = "Lyapunov exponent",
              .view = 20,
              .name = "Lyapunov exponent",
              .short_label = "Lyapunov",
              .filter = "l",
              .sort = true,
              .histogram = true},
     .png = {png_key::kLyapunov, 4},
     .report = {6, " bits per iteration"}},
    {.key = "dimension",
     .member = &Find::dimension,
     .kind = FieldKind::kReal,
     .places = kInRecord | kInText | kInCatalogue,
     .required = true,
     .text_labelled = true,
     .text_decimals = 6,
     .page = {.label = "Correlation dimension",
              .view = 10,
              .name = "correlation dimension",
              .short_label = "Dimension",
              .filter = "d",
              .sort = true,
              .histogram = true},
     .png = {png_key::kDimension, 5},
     .report = {6}},
    {.key = "coverage",
     .member = &Find::coverage,
     .kind = FieldKind::kReal,
     .places = kInRecord | kInText | kInCatalogue,
     .when = FieldWhen::kWhenMeasured,
     .text_labelled = true,
     .text_decimals = 4,
     .page = {.label = "Coverage",
              .view = 30,
              .name = "coverage (lit share of the screen)",
              .short_label = "Coverage",
              .card = "cov",
              .filter = "c",
              .sort = true,
              .histogram = true},
     .png = {png_key::kCoverage, 6},
     .report = {4, " of the screen lit"}},
    {.key = "spread",
     .member = &Find::spread,
     .kind = FieldKind::kReal,
     .places = kInRecord | kInText | kInCatalogue,
     .when = FieldWhen::kWhenMeasured,
     .text_labelled = true,
     .text_decimals = 4,
     .page = {.label = "Spread",
              .view = 31,
              .name = "spread (the bulk's share of the box)",
              .short_label = "Spread",
              .card = "spread",
              .filter = "s",
              .sort = true,
              .histogram = true},
     .png = {png_key::kSpread, 7},
     .report = {4, " (the box of 98 % of its points over that of 99.9 %)"}},
    {.key = "balance",
     .member = &Find::balance,
     .kind = FieldKind::kReal,
     .places = kInRecord | kInText | kInCatalogue,
     .when = FieldWhen::kWhenMeasured,
     .text_labelled = true,
     .text_decimals = 4,
     .page = {.label = "Balance of the maps",
              .view = 32,
              .name = "balance of the maps",
              .short_label = "Balance",
              .filter = "b",
              .sort = true,
              .histogram = true},
     .png = {png_key::kBalance, 8},
     .report = {4, " (twice the less likely map's probability)"}},
    {.key = "worth",
     .member = &Find::worth,
     .kind = FieldKind::kReal,
     .places = kInRecord | kInText | kInCatalogue,
     .when = FieldWhen::kWhenMeasured,
     .text_labelled = true,
     .text_decimals = 4,
     .page = {.label = "Worth",
              .view = 29,
              .name = "worth (the score of its picture)",
              .short_label = "Worth",
              .card = "worth",
              .filter = "w",
              .sort = true,
              .histogram = true},
     .report = {4, " (the score of its picture, 0 to 1)"}},
    {.key = "family",
     .member = &Find::family,
     .kind = FieldKind::kText,
     .places = kInCatalogue,
     .when = FieldWhen::kWhenKnown,
     .page = {.label = "Family of its shape", .view = 33}},
    {.key = "candidate",
     .member = &Find::candidate,
     .kind = FieldKind::kCount,
     .places = kInRecord | kInText | kInCatalogue,
     .required = true,
     .text_labelled = true,
     .page = {.label = "Candidate", .view = 40}},
    {.key = "iterations",
     .member = &Find::iterations,
     .kind = FieldKind::kCount,
     .places = kInRecord | kInCatalogue,
     .required = true,
     .page = {.label = "Iterations", .view = 41}},
    {.key = "seed",
     .member = &Find::seed,
     .kind = FieldKind::kSeed,
     .places = kInCatalogue,
     .required = true,
     .page = {.label = "Seed", .view = 50},
     .png = {png_key::kSeed, 2}},
    {.key = "stream",
     .member = &Find::stream,
     .kind = FieldKind::kCount,
     .places = kInRecord | kInText | kInCatalogue,
     .required = true,
     .text_labelled = true,
     .page = {.label = "Random stream", .view = 51},
     .png = {png_key::kStream, 3}},
    {.key = "job",
     .member = &Find::job,
     .kind = FieldKind::kCount,
     .places = kInRecord | kInText | kInCatalogue,
     .when = FieldWhen::kWithJobs,
     .text_labelled = true,
     .page = {.label = "Job", .view = 52}},
    {.key = "min_dimension",
     .member = &Picks::min_dimension,
     .kind = FieldKind::kReal,
     .places = kInCatalogue,
     .when = FieldWhen::kWhenSet,
     .page = {.view = 90}},
    {.key = "max_lyapunov",
     .member = &Picks::max_lyapunov,
     .kind = FieldKind::kReal,
     .places = kInCatalogue,
     .when = FieldWhen::kWhenSet,
     .page = {.view = 91}},
    {.key = "min_coverage",
     .member = &Picks::min_coverage,
     .kind = FieldKind::kReal,
     .places = kInCatalogue,
     .when = FieldWhen::kWhenSet,
     .page = {.view = 92}},
    {.key = "min_spread",
     .member = &Picks::min_spread,
     .kind = FieldKind::kReal,
     .places = kInCatalogue,
     .when = FieldWhen::kWhenSet,
     .page = {.view = 93}},
};

// Whether each row's kind fits its member: text in a string, reals in a
// double (or an optional one), counts and seeds in whole numbers.
constexpr bool FieldKindsFit() {
  for (const FindField& f : kFindFields) {
    const std::size_t m = f.member.index();
    const bool fits = f.kind == FieldKind::kText   ? m == 0
                      : f.kind == FieldKind::kReal ? m == 1 || m == 4
                                                   : m == 2 || m == 3;
    if (!fits || (m == 4) != (f.when == FieldWhen::kWhenSet)) return false;
    if (f.when == FieldWhen::kWhenMeasured && m != 1) return false;
    if (f.when == FieldWhen::kWhenKnown && m != 0) return false;
  }
  return true;
}
static_assert(FieldKindsFit(), "a field of kFindFields is held in a member of another kind");

}  // namespace ifs
