#pragma once
// The images of a gallery's finds that are missing, or are there but do
// not decode (the PNG looked at cheaply, the thumbnail decoded), made again
// exactly as the search made them: a find's PNG from its PCX file where
// that file is the find's own (no later find shares its 8 letters), else by
// playing its search again (its seed, stream and picks) up to its candidate
// and drawing it as the search did; a thumbnail from the PNG. Where a code was found
// twice, its files are the later find's, as the search left them.
//
// A source whose finds are a kept set (GallerySourceInput::owns_pcx) is
// held to them more closely, as a run that kept pictures may have left
// another find's under a name: a PNG is its find's only when its texts
// name it, and a thumbnail and the PCX file (where the find has its name)
// are made from that PNG when they are missing or are not its screen;
// without such a PNG the find's search is played again.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gallery/gallery_input.h"
#include "output/thumbnail.h"

namespace ifs {

struct RemakeOptions {
  std::filesystem::path folder;
  unsigned threads = 1;
  const std::atomic<bool>* stop = nullptr;       // set: make no more
  std::function<void(const std::string&)> warn;  // one line, for stderr; called from any thread
  // Draws the thumbnails (as the finds' posters show them, as a run with
  // the gallery draws them); none: made from the screen.
  ThumbnailDrawer thumbnails;
};

struct RemakeCounts {
  std::size_t png_from_pcx = 0;
  std::size_t png_replayed = 0;
  std::size_t thumbs = 0;
  std::size_t pcx = 0;          // PCX files of kept finds made
  std::size_t failed = 0;       // finds whose missing images could not be made (each warned about)
  std::size_t undecodable = 0;  // images that were there but did not decode: made again (each warned about)
  std::size_t foreign = 0;      // PNGs at a find's name that are another's: left in place (each warned about)
};

RemakeCounts RemakeImages(const std::vector<GallerySourceInput>& sources, const RemakeOptions& options);

}  // namespace ifs
