#pragma once
// The data script of one source, the only way a page opened from file://
// can read data beside it: one call of the page's ifsGallery({...}) with
// the source's run and its finds (in the order found, each as
// FindPageJson writes it: its catalogue line with the seed as a string,
// which a browser reads exactly, as the run's seed too).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


namespace ifs {

// What the page says of the run of one source.
struct GalleryRun {
  std::uint64_t seed = 0;
  unsigned jobs = 1;              // searches in this process
  std::string shard;              // "I/N", or "" when not sharded
  std::vector<unsigned> streams;  // the random streams of its searches
  bool ended = false;             // the run has finished (a key, a signal, --count)
  std::int64_t updated = 0;       // when the script was written, in seconds since 1970
  std::string command;            // a command line that runs it again (plan/repeat_command.h)
  std::string inspect;            // the command that plays a find again, InspectTemplate's
  std::string summary;            // its counts so far as a JSON object (StatsJson); "" when unknown
};

// The script: ifsGallery({"version":2,"source":..,"run":{..},"finds":[..]}); with one find a line
// (`find_lines`: FindPageJson's). Version 2 carries the seeds as strings and
// the inspect command's template; version 1 had numbers and "inspect_args".
std::string DataScript(std::string_view source_id, const GalleryRun& run, const std::vector<std::string>& find_lines);

// The run of a data script the program wrote, if `text` is one of `source_id`
// (of this version or an older one, whose seed is a number and whose
// inspect command is the picks alone, "inspect_args").
std::optional<GalleryRun> RunOfDataScript(std::string_view text, std::string_view source_id);

}  // namespace ifs
