#pragma once
// What a gallery is rebuilt from: the catalogues in its folder (several
// shards' catalogues make one gallery), or the --json records of a run
// searched without the gallery, each with what its page says of its run.

#include <filesystem>
#include <string>
#include <vector>

#include "search/find_lines.h"
#include "gallery/data_script.h"
#include "gallery/gallery_names.h"
#include "search/picks.h"

namespace ifs {

struct GallerySourceInput {
  Shard source;
  std::vector<Find> entries;  // in the order found
  // From its data script where there is one of ours, from the records'
  // summary, or else made up from its finds (no counts).
  GalleryRun run;
  bool from_records = false;  // its catalogue is yet to be written
};

struct GalleryInputOptions {
  std::filesystem::path folder;
  std::vector<std::filesystem::path> records;  // --json records of runs made without --gallery
  Picks picks;                                 // the picks those runs were made with
};

// Every source of the gallery: the catalogues and the records' (which take
// the place of a catalogue of the same name), the one of a run not sharded
// first, then by the number of parts and the part. False with the reason when the folder, a catalogue or a
// records file cannot be used, or there is nothing to build from.
bool ReadGalleryInput(const GalleryInputOptions& options, std::vector<GallerySourceInput>& sources, std::string& why);

}  // namespace ifs
