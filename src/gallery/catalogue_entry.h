#pragma once
// One find in the gallery's catalogue: one JSON line with the fields of the
// search's --json record (code, file, lyapunov, dimension, candidate,
// iterations, stream), the seed and the job that found it, the names of its
// images and, for a run with picks, the picks (inspect and a replay need
// them). Also the reading of the --json records themselves, for a folder
// searched without the gallery.

#include <cstdint>
#include <string>
#include <string_view>

#include "search/find.h"
#include "search/picks.h"
#include "search/search_stats.h"

namespace ifs {

struct CatalogueEntry {
  Find find;          // "file" is "" when the PCX was not saved
  std::string png;    // the full screen, relative to the folder; "" when not saved
  std::string thumb;  // thumbs/<code>.png; "" when not saved
  unsigned job = 0;   // the search's index in its process
  Picks picks;        // the run's --min-dimension and --max-lyapunov
};

// The entry as its catalogue line (without the newline).
std::string CatalogueLine(const CatalogueEntry& entry);

// A catalogue line read back; false with the reason when it is not one.
bool ParseCatalogueLine(std::string_view line, CatalogueEntry& entry, std::string& why);

// The closing line of the records: {"summary": {...}}.
struct RecordsSummary {
  std::uint64_t seed = 0;
  unsigned jobs = 1;
  std::string shard;  // "I/N", or "" when not sharded
  SearchStats stats;
  double seconds = 0;
};

// One line of the search's --json records: a find (its entry has no seed,
// which the summary gives, and no thumbnail) or the summary. False with the
// reason when it is neither.
enum class RecordKind { kFind, kSummary };
bool ParseRecordLine(std::string_view line, RecordKind& kind, CatalogueEntry& entry, RecordsSummary& summary,
                     std::string& why);

}  // namespace ifs
