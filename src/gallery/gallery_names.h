#pragma once
// The names of a gallery's files in the output folder. Each process of a
// run (a part I of N with --shard I/N, or the one process of a run not
// sharded) is one source: its catalogue, catalogue-I-of-N.jsonl or
// catalogue.jsonl, and its data script for the page, gallery-data-I-of-N.js
// or gallery-data.js. Beside them: index.html, <code>.png and
// thumbs/<code>.png. A source is named by its shard (plan/shard.h).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/shard.h"

namespace ifs {

constexpr std::string_view kGalleryPageName = "index.html";
constexpr std::string_view kThumbFolder = "thumbs";

// "catalogue" or "catalogue-I-of-N": the source's id in its data script.
std::string SourceId(const Shard& source);
std::string CatalogueName(const Shard& source);   // id + ".jsonl"
std::string DataScriptName(const Shard& source);  // "gallery-data[-I-of-N].js"

// The source whose catalogue is named `file_name`, if it is one.
std::optional<Shard> SourceOfCatalogue(std::string_view file_name);
// The source whose data script is named `file_name`, if it is one.
std::optional<Shard> SourceOfDataScript(std::string_view file_name);

// "thumbs/<code>.png": the thumbnail's path in the folder.
std::string ThumbPath(std::string_view code);

// The data scripts of every source of a run of `parts` processes: what the
// page of each of them lists.
std::vector<std::string> RunDataScripts(unsigned parts);

}  // namespace ifs
