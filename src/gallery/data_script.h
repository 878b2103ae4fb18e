#pragma once
// The data script of one source, the only way a page opened from file://
// can read data beside it: one call of the page's ifsGallery({...}) with
// the source's run and its finds (in the order found, each as
// FindPageJson writes it: its catalogue line with the seed as a string,
// which a browser reads exactly, as the run's seed too).
//
// A source that keeps pictures for its best finds only has its data in
// pieces (version 3): the data script is an index, rewritten as finds
// come, with the run, the number of all its finds and their histograms,
// the names of its chunks, the rows found since the last chunk (the
// tail) and which rows are kept now; each chunk is one call of
// ifsGalleryChunk({...}) with a run of rows, written once and never again.
// A row is a find that had its pictures when it was reported; the page
// shows the kept ones.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gallery/kept_set.h"

namespace ifs {

// What the page says of the run of one source.
struct GalleryRun {
  std::uint64_t seed = 0;
  unsigned jobs = 1;              // searches in this process
  std::string shard;              // "I/N", or "" when not sharded
  std::vector<unsigned> streams;  // the random streams of its searches
  bool ended = false;             // the run has finished (a key, a signal, --count)
  std::uint64_t count = 0;        // its --count, 0 when it had none
  std::string ended_by;           // once ended: "count", "signal" or "key" ("" when not told)
  std::int64_t updated = 0;       // when the script was written, in seconds since 1970
  std::string program;            // the program as it can be run, which starts the page's commands
  std::string command;            // a command line that runs it again (plan/repeat_command.h)
  std::string inspect;            // the command that plays a find again, InspectTemplate's
  std::string summary;            // its counts so far as a JSON object (StatsJson); "" when unknown
  std::optional<KeepRule> keep;   // the pictures kept for the best finds only (version 3)
};

// Of a version 3 index, besides its run.
struct PageIndex {
  std::uint64_t finds = 0;                 // every find so far, kept or not
  std::vector<std::string> chunks;         // the chunks' file names, in order
  std::uint64_t first_tail_row = 0;        // the row of tail[0]: the rows in the chunks
  std::vector<std::string> tail;           // the rows since (FindPageJson lines)
  std::vector<std::uint64_t> kept;         // the rows of the finds kept now, ascending
  std::vector<std::uint64_t> without_pcx;  // of those, the ones whose PCX file name holds another's
  std::string histograms;                  // of all finds (FindHistograms::Json); "" for none
};

// Rows in a chunk.
constexpr std::size_t kChunkRows = 1000;

std::string IndexScript(std::string_view source_id, const GalleryRun& run, const PageIndex& index);

// A rule of the kept pictures as JSON ({"count":..,"by":..,"pcx":..,"per_family":..}),
// as the run's "keep" and the rule's own file carry it, and read back.
std::string KeepRuleJson(const KeepRule& rule);
std::optional<KeepRule> KeepRuleOfJson(std::string_view text);
// ifsGalleryChunk({"version":3,"source":..,"chunk":k,"first":row,"rows":[..]});
std::string ChunkScript(std::string_view source_id, std::size_t chunk, std::uint64_t first_row,
                        const std::vector<std::string>& rows);
// Whether `text` is a whole chunk of `source_id`'s rows, as ChunkScript writes one.
bool IsChunkScript(std::string_view text, std::string_view source_id);

// The script: ifsGallery({"version":2,"source":..,"run":{..},"finds":[..]}); with one find a line
// (`find_lines`: FindPageJson's). Version 2 carries the seeds as strings and
// the inspect command's template; version 1 had numbers and "inspect_args".
std::string DataScript(std::string_view source_id, const GalleryRun& run, const std::vector<std::string>& find_lines);

// The run of a data script the program wrote, if `text` is one of `source_id`
// (of this version or an older one, whose seed is a number and whose
// inspect command is the picks alone, "inspect_args").
std::optional<GalleryRun> RunOfDataScript(std::string_view text, std::string_view source_id);

}  // namespace ifs
