#pragma once
// The catalogue a process of a run writes in its folder. A folder holds as
// many runs as are made in it, each with catalogues of its own: a run's
// process takes the first of its shard's names (catalogue.jsonl, then
// catalogue-run2.jsonl, ...; gallery/gallery_names.h) that is empty or not
// there, or that holds the lines of this same run (the same seed and
// searches: a run made again, or a killed part run again), whose lines it
// writes after them. It holds the catalogue's lock while it runs
// (output/file_lock.h), and a name whose lock a live process holds refuses
// the run: two processes never write one catalogue.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gallery/catalogue_file.h"
#include "gallery/gallery_names.h"

namespace ifs {

struct RunOfProcess {
  std::uint64_t seed = 0;
  Shard shard;
  std::vector<unsigned> streams;  // the random streams of its searches
};

enum class CatalogueClaim {
  kClaimed,   // `appender` holds the catalogue and its lock
  kUnlocked,  // it holds the catalogue, but the file system takes no locks (the reason in `why`)
  kHeld,      // a live process writes the catalogue this run would take (named in `why`): refused
  kFailed,    // it could not be opened (the reason in `why`; the first line tries again)
};

// The catalogue of `run` in `folder` claimed by `appender`; `source` is
// the source it makes (the run's number in the folder).
CatalogueClaim ClaimRunCatalogue(const std::filesystem::path& folder, const RunOfProcess& run,
                                 CatalogueAppender& appender, GallerySource& source, std::string& why);

// Whether a live process writes the catalogue at `path` (holds its lock).
bool CatalogueIsLive(const std::filesystem::path& path);

}  // namespace ifs
