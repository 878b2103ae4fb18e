#pragma once
// `ifs-search gallery DIR`: the gallery of a folder built again from its
// catalogues (or from the --json records of runs made without --gallery):
// the missing PNGs and thumbnails, and those that do not decode, every
// source's data, marked ended, and the page listing them all. A source
// whose run kept pictures for its best finds only (its data say so), or
// one given --keep, --keep-by or --pcx, has its kept set chosen again from
// its catalogue (gallery/kept_set.h): the kept finds' pictures are made where
// they are missing (the PCX file too where the rule keeps them), and those
// of the others removed. The parts of one run (its shards, of one seed,
// --jobs and rule) are kept as one: their kept set is the run's made at
// once, whichever part each of its finds came from.
// Everything is read and checked before anything is written, and every
// file is written atomically. A catalogue's lines that are not finds are
// left out, a find repeated is taken once, and a data script whose
// catalogue is gone (or cannot be used) is listed as it is; each is warned
// about.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gallery/gallery_input.h"
#include "gallery/kept_set.h"
#include "gallery/remake_images.h"
#include "output/temporary_names.h"

namespace ifs {

struct RebuildOptions {
  GalleryInputOptions input;
  // --keep, --keep-by and --pcx: over each source's own rule (or the
  // defaults, with PCX files for a source from before kept sets).
  std::optional<std::size_t> keep_count;
  std::optional<KeepOrder> keep_by;
  std::optional<std::size_t> keep_per_family;
  bool keep_pcx = false;
  ThumbnailDrawer thumbnails;  // draws the thumbnails made (gallery/remake_images.h)
  unsigned threads = 1;
  const std::atomic<bool>* stop = nullptr;
  std::function<void(const std::string&)> warn;  // one line, for stderr; from any thread
  // Only the parts of this run, and only once every one of them has ended
  // (till then nothing is written): the folder's other sources are listed
  // as they are, and their files left alone.
  struct Run {
    std::uint64_t seed = 0;
    unsigned jobs = 1;
    unsigned parts = 1;
  };
  std::optional<Run> only_run;
};

struct RebuildReport {
  std::size_t finds = 0;
  std::size_t kept = 0;              // of them, of sources with a kept set, the kept ones
  bool kept_sets = false;            // some source has a kept set
  std::size_t removed = 0;           // pictures of finds not kept, removed
  // Pictures of the gallery's making (a find's PNG, a thumbnail) that no
  // line of any catalogue names, removed: a killed run's last ones. None
  // while a run goes in the folder, or a source's lines cannot be read.
  std::size_t unnamed = 0;
  std::vector<std::string> scripts;  // the data scripts the page lists
  RemakeCounts images;
  bool page_written = false;
  bool parts_running = false;  // with only_run: some part of the run has not ended, and nothing was written
  StaleSweep stale;  // the temporaries of killed runs removed from the folder and its thumbnails' folder
};

enum class RebuildStatus {
  kDone,
  kBadInput,  // nothing was written
  kPartly,    // built, with some of the input left out or kept as it was (each warned about)
  kFailed,    // a file could not be written, or a find's images could not be made
  kStopped,   // `stop` was set
};

RebuildStatus RebuildGallery(const RebuildOptions& options, RebuildReport& report, std::string& why);

}  // namespace ifs
