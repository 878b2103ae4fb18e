#pragma once
// The names of a gallery's files in the output folder. Each process of a
// run (a part I of N with --shard I/N, or the one process of a run not
// sharded) is one source: its catalogue, catalogue-I-of-N.jsonl or
// catalogue.jsonl, and its data script for the page, gallery-data-I-of-N.js
// or gallery-data.js. Beside them: index.html, <code>.png and
// thumbs/<code>.png. A source is named by its shard (plan/shard.h) and,
// for the second and later runs made in one folder, by the run's number
// there: catalogue-run2.jsonl, catalogue-run2-I-of-N.jsonl, ...

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/image_names.h"
#include "plan/shard.h"

namespace ifs {

constexpr std::string_view kGalleryPageName = "index.html";
// Where the commands the page offers write, beside the gallery's own files
// and never over them: posters/<code>.png, films/<code>-<next>.mp4. The
// gallery makes the folders; the page is told their names by the build.
constexpr std::string_view kPosterFolder = "posters";
constexpr std::string_view kFilmFolder = "films";

// One process of one run made in the folder: its shard, and the run's
// number (1 for the first, whose names carry none).
struct GallerySource : Shard {
  unsigned run = 1;

  GallerySource() = default;
  GallerySource(Shard shard, unsigned run_number = 1) : Shard(shard), run(run_number) {}  // NOLINT: a shard is run 1's
  const Shard& shard() const { return *this; }
  friend bool operator==(const GallerySource&, const GallerySource&) = default;
};

// The order sources are listed in: by run, then by the number of parts and the part.
bool ListedBefore(const GallerySource& a, const GallerySource& b);

// The page of the gallery in `folder` as a file URL for a browser
// ("file:///home/me/out/index.html"), its path made absolute and every
// byte but letters, digits and / - . _ ~ written as %XX.
std::string PageUrl(const std::filesystem::path& folder);

// "catalogue" or "catalogue-I-of-N": the source's id in its data script.
// "catalogue[-runK][-I-of-N]": the source's id in its data script.
std::string SourceId(const GallerySource& source);
std::string CatalogueName(const GallerySource& source);   // id + ".jsonl"
std::string DataScriptName(const GallerySource& source);  // "gallery-data[-runK][-I-of-N].js"
// Its run's rule of the kept pictures, beside its catalogue, where a
// damaged index cannot take it with it: id + ".keep.json".
std::string KeepRuleFileName(const GallerySource& source);
// Its chunk k of the page's rows: "gallery-data[-runK][-I-of-N].c000123.js".
std::string ChunkScriptName(const GallerySource& source, std::size_t chunk);

// The source whose catalogue is named `file_name`, if it is one.
std::optional<GallerySource> SourceOfCatalogue(std::string_view file_name);
// The source whose data script is named `file_name`, if it is one.
std::optional<GallerySource> SourceOfDataScript(std::string_view file_name);

// Whether something that is not a folder stands where the thumbnails'
// folder of the gallery in `folder` must be (a file named thumbs); then
// true, with the reason.
bool ThumbFolderInTheWay(const std::filesystem::path& folder, std::string& why);

// The data scripts of every source of the run of `source` (all its
// parts): what the page of each of them lists.
std::vector<std::string> RunDataScripts(const GallerySource& source);

// The data scripts of `folder` (the files named as one), with `more`, each
// once, in the order sources are listed: what a page of the folder lists.
std::vector<std::string> FolderDataScripts(const std::filesystem::path& folder, const std::vector<std::string>& more);

}  // namespace ifs
