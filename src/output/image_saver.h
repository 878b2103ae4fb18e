#pragma once
// Where the images of a find are written. The search hands over a copy of
// its screen and goes on at once; the saver writes the PCX file (and any
// PNG copy and thumbnail made from the same screen) and then says how it
// went. The saves handed over under one key are written, and reported, in
// the order they were handed over.
//
// A save is written in two steps: staged (its files encoded and written
// under temporary names, on any thread) and committed (their data synced,
// each put in place, their folders synced), many saves' files in one
// commit. A save is reported only once its files are committed, so what
// its report writes (a line of a catalogue) never names a file that a
// crash could still take back.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "output/atomic_file.h"
#include "output/png_file.h"
#include "platform/screen.h"

namespace ifs {

struct ImageSaveResult {
  std::int16_t pcx = 0;   // SavePcx's result: 1 written, 0 not, -1 refused
  std::string pcx_error;  // why not, for whoever tells the user
  bool png = false;       // the PNG copy was written
  std::string png_error;
  bool thumb = false;  // the thumbnail was written
  std::string thumb_error;
};

// The files of one screen: the PCX file (unless its name is ""), a PNG
// copy and a thumbnail when asked for, written in that order. A save
// without a screen writes nothing: it is reported in its turn all the same.
struct ImageSave {
  struct Png {
    std::filesystem::path path;
    PngTexts texts;
  };
  ImageSave() = default;
  ImageSave(Screen screen_in, std::filesystem::path pcx_in, std::optional<Png> png_in = std::nullopt)
      : screen(std::move(screen_in)), pcx(std::move(pcx_in)), png(std::move(png_in)) {}

  std::optional<Screen> screen;                // a snapshot of the screen to save
  std::filesystem::path pcx;                   // the PCX file of the whole screen
  std::optional<Png> png;                      // an 8-bit indexed PNG copy of the same screen
  std::optional<std::filesystem::path> thumb;  // its thumbnail (output/thumbnail.h)
  // Draws the thumbnail's pixels, when set (as the find's poster shows it);
  // one it cannot draw is made from the screen.
  std::function<bool(std::vector<std::uint8_t>&)> draw_thumb;
  // Called once the files are committed or have failed.
  std::function<void(const ImageSaveResult&)> done;
  unsigned key = 0;       // saves of one key keep their order
  std::uint64_t tag = 0;  // which save of its key this is, for the saver's group
};

// The files of a save, as a group is asked about them.
enum class SavedFile { kPcx, kPng, kThumb };

// What the saves of one saver share (a gallery's kept pictures and its
// catalogue, say): asked and told about every commit, on the thread that
// commits.
class SaveGroup {
 public:
  virtual ~SaveGroup() = default;
  // Before any file of a commit is put in place (files to remove, say).
  virtual void BeforeCommit() {}
  // Whether a staged file of the save (key, tag) is still to be put in
  // place; one that is not is given up (and reported as not written, with
  // no reason).
  virtual bool StillWanted(unsigned key, std::uint64_t tag, SavedFile file) {
    (void)key;
    (void)tag;
    (void)file;
    return true;
  }
  // After the saves of a commit are reported: what their reports wrote can
  // be synced once for all of them.
  virtual void AfterCommit() {}
};

// A save whose files are written under their temporary names and sealed,
// waiting for its commit. It holds no screen.
class StagedSave {
 public:
  StagedSave() = default;
  StagedSave(StagedSave&&) noexcept = default;
  StagedSave& operator=(StagedSave&&) noexcept = default;

  // As far as known: what failed while staging (the rest once committed).
  const ImageSaveResult& result() const { return result_; }

 private:
  friend StagedSave StageImageSave(const ImageSave& save);
  friend void CommitSaves(std::span<StagedSave> saves, SaveGroup* group);
  struct File {
    AtomicFile file;
    SavedFile kind;
  };
  std::vector<File> files_;
  ImageSaveResult result_;
  std::function<void(const ImageSaveResult&)> done_;
  unsigned key_ = 0;
  std::uint64_t tag_ = 0;
};

// Encodes and writes the files of `save` under their temporary names.
StagedSave StageImageSave(const ImageSave& save);
// Commits the files of all `saves` together, then reports each in order,
// then tells the group. Nothing is printed: a failure is in the result,
// for `done` to tell.
void CommitSaves(std::span<StagedSave> saves, SaveGroup* group = nullptr);

// Writes `save` now, on this thread, and calls its `done`, as CommitSaves.
ImageSaveResult WriteImageSave(const ImageSave& save, SaveGroup* group = nullptr);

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
  explicit InlineImageSaver(SaveGroup* group = nullptr) : group_(group) {}
  std::int16_t Save(ImageSave save) override { return WriteImageSave(save, group_).pcx; }

 private:
  SaveGroup* group_;
};

}  // namespace ifs
