#pragma once
// The data script of one source, the only way a page opened from file://
// can read data beside it: one call of the page's ifsGallery({...}) with
// the source's run and its finds (the catalogue's lines, in the order
// found).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/search_stats.h"

namespace ifs {

// What the page says of the run of one source.
struct GalleryRun {
  std::uint64_t seed = 0;
  unsigned jobs = 1;              // searches in this process
  std::string shard;              // "I/N", or "" when not sharded
  std::vector<unsigned> streams;  // the random streams of its searches
  bool ended = false;             // the run has finished (a key, a signal, --count)
  std::int64_t updated = 0;       // when the script was written, in seconds since 1970
  std::string command;            // a command line that runs it again (informational)
  std::string inspect_args;       // what `inspect` needs besides --seed and --stream (the picks)
  std::string summary;            // its counts so far as a JSON object (SummaryJson); "" when unknown
};

// {"candidates":..,"accepted":..,"iterations":..,"seconds":..,"rejected":{"escaped":..,...}}
std::string SummaryJson(const SearchStats& stats, double seconds);

// The script: ifsGallery({"version":1,"source":..,"run":{..},"finds":[..]}); with one find a line.
std::string DataScript(std::string_view source_id, const GalleryRun& run, const std::vector<std::string>& find_lines);

// The run of a data script the program wrote, if `text` is one of `source_id`.
std::optional<GalleryRun> RunOfDataScript(std::string_view text, std::string_view source_id);

}  // namespace ifs
