#pragma once
// Where the images of a find are written. The search hands over a copy of
// its screen and goes on at once; the saver writes the PCX file (and any
// PNG copy and thumbnail made from the same screen) and then says how it
// went, on the thread that wrote them. The saves handed over under
// one key are written, and reported, in the order they were handed over.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "output/png_file.h"
#include "platform/screen.h"

namespace ifs {

struct ImageSaveResult {
  std::int16_t pcx = 0;   // SavePcx's result: 1 written, 0 not, -1 refused
  std::string pcx_error;  // why not, for whoever tells the user
  bool png = false;       // the PNG copy was written
  std::string png_error;
  bool thumb = false;    // the thumbnail was written
  std::string thumb_error;
};

// The files of one screen: the PCX file always, a PNG copy and a
// thumbnail when asked for, written in that order.
struct ImageSave {
  struct Png {
    std::filesystem::path path;
    PngTexts texts;
  };
  ImageSave(Screen screen_in, std::filesystem::path pcx_in, std::optional<Png> png_in = std::nullopt)
      : screen(std::move(screen_in)), pcx(std::move(pcx_in)), png(std::move(png_in)) {}

  Screen screen;              // a snapshot of the screen to save
  std::filesystem::path pcx;  // the PCX file of the whole screen
  std::optional<Png> png;     // an 8-bit indexed PNG copy of the same screen
  std::optional<std::filesystem::path> thumb;  // its thumbnail (output/thumbnail.h)
  // Called once the files are written or have failed.
  std::function<void(const ImageSaveResult&)> done;
  unsigned key = 0;  // saves of one key keep their order
};

// Writes `save` now, on this thread, and calls its `done`. Nothing is
// printed: a failure is in the result, for `done` to tell.
ImageSaveResult WriteImageSave(const ImageSave& save);

class ImageSaver {
 public:
  virtual ~ImageSaver() = default;
  // Takes the save; it may wait for room, never for the writing itself
  // (but an ImageSaver that writes inline writes it now). Returns SavePcx's
  // result when the PCX was written at once, 1 when it was taken to be
  // written later (its `done` tells how that went).
  virtual std::int16_t Save(ImageSave save) = 0;
  // Returns once every save handed over so far is written and reported.
  virtual void Finish() {}
};

// The files are written by Save itself, before it returns: for tests and
// for whoever wants the files there at once.
class InlineImageSaver final : public ImageSaver {
 public:
  std::int16_t Save(ImageSave save) override { return WriteImageSave(save).pcx; }
};

}  // namespace ifs
