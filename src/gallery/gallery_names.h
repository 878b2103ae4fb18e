#pragma once
// The names of a gallery's files in the output folder. Each process of a
// run (a part I of N with --shard I/N, or the one process of a run not
// sharded) is one source: its catalogue, catalogue-I-of-N.jsonl or
// catalogue.jsonl, and its data script for the page, gallery-data-I-of-N.js
// or gallery-data.js. Beside them: index.html, <code>.png and
// thumbs/<code>.png. A source is named by its shard (plan/shard.h).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/image_names.h"
#include "plan/shard.h"

namespace ifs {

constexpr std::string_view kGalleryPageName = "index.html";

// The page of the gallery in `folder` as a file URL for a browser
// ("file:///home/me/out/index.html"), its path made absolute and every
// byte but letters, digits and / - . _ ~ written as %XX.
std::string PageUrl(const std::filesystem::path& folder);

// "catalogue" or "catalogue-I-of-N": the source's id in its data script.
std::string SourceId(const Shard& source);
std::string CatalogueName(const Shard& source);   // id + ".jsonl"
std::string DataScriptName(const Shard& source);  // "gallery-data[-I-of-N].js"
// Its chunk k of the page's rows: "gallery-data[-I-of-N].c000123.js".
std::string ChunkScriptName(const Shard& source, std::size_t chunk);
// Its chunk k of the page's rows: "gallery-data[-I-of-N].c000123.js".
std::string ChunkScriptName(const Shard& source, std::size_t chunk);

// The source whose catalogue is named `file_name`, if it is one.
std::optional<Shard> SourceOfCatalogue(std::string_view file_name);
// The source whose data script is named `file_name`, if it is one.
std::optional<Shard> SourceOfDataScript(std::string_view file_name);

// Whether something that is not a folder stands where the thumbnails'
// folder of the gallery in `folder` must be (a file named thumbs); then
// true, with the reason.
bool ThumbFolderInTheWay(const std::filesystem::path& folder, std::string& why);

// The data scripts of every source of a run of `parts` processes: what the
// page of each of them lists.
std::vector<std::string> RunDataScripts(unsigned parts);

}  // namespace ifs
