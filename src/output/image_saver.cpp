#include "output/image_saver.h"

#include "output/pcx_file.h"
#include "output/thumbnail.h"

namespace ifs {
namespace {

// The file of `path` opened, `write` run into it and the file sealed; the
// reason in `why` when any of it fails (the file is then abandoned).
template <typename WriteInto>
AtomicFile Staged(const std::filesystem::path& path, std::string& why, WriteInto write) {
  // Unnamed until committed: a killed run leaves no temporary files, and
  // the writers in one folder do not wait for each other's names.
  AtomicFile file(path, AtomicFile::Temporary::kUnnamed);
  if (!file.Open()) {
    why = file.error();
    return file;
  }
  if (!write(file, why) || !file.Seal()) {
    if (why.empty()) why = file.error();
    file.Abandon(why);
  }
  return file;
}

}  // namespace

StagedSave StageImageSave(const ImageSave& save) {
  StagedSave staged;
  ImageSaveResult& result = staged.result_;
  staged.done_ = save.done;
  staged.key_ = save.key;
  staged.tag_ = save.tag;
  if (!save.screen) return staged;
  const Screen& screen = *save.screen;
  auto stage = [&staged](const std::filesystem::path& path, SavedFile kind, std::string& why, auto write) {
    AtomicFile file = Staged(path, why, write);
    if (why.empty()) staged.files_.push_back({std::move(file), kind});
  };
  if (save.pcx.empty()) {
    // no PCX file asked for
  } else if (!PcxRectangleFits(screen, 0, 0, screen.GetMaxX(), screen.GetMaxY())) {
    result.pcx = -1;
  } else {
    stage(save.pcx, SavedFile::kPcx, result.pcx_error, [&screen](AtomicFile& f, std::string&) {
      return f.Write(EncodePcx(screen, 0, 0, screen.GetMaxX(), screen.GetMaxY()));
    });
  }
  if (save.png) {
    stage(save.png->path, SavedFile::kPng, result.png_error,
          [&](AtomicFile& f, std::string& why) { return EncodeScreenPng(screen, f, save.png->texts, why); });
  }
  if (save.thumb) {
    stage(*save.thumb, SavedFile::kThumb, result.thumb_error, [&](AtomicFile& f, std::string& why) {
      std::vector<std::uint8_t> pixels;
      if (save.draw_thumb && save.draw_thumb(pixels)) return EncodeThumbnail(pixels, f, why);
      return EncodeThumbnail(screen, f, why);
    });
  }
  return staged;
}

void CommitSaves(std::span<StagedSave> saves, SaveGroup* group) {
  if (group != nullptr) group->BeforeCommit();
  std::vector<AtomicFile*> files;
  for (StagedSave& save : saves) {
    for (StagedSave::File& f : save.files_) {
      if (group != nullptr && !group->StillWanted(save.key_, save.tag_, f.kind)) {
        f.file.Abandon("");
        continue;
      }
      files.push_back(&f.file);
    }
  }
  CommitTogether(files);
  for (StagedSave& save : saves) {
    ImageSaveResult& result = save.result_;
    for (StagedSave::File& f : save.files_) {
      const bool ok = f.file.committed();
      switch (f.kind) {
        case SavedFile::kPcx:
          result.pcx = ok ? 1 : 0;
          if (!ok) result.pcx_error = f.file.error();
          break;
        case SavedFile::kPng:
          result.png = ok;
          if (!ok) result.png_error = f.file.error();
          break;
        case SavedFile::kThumb:
          result.thumb = ok;
          if (!ok) result.thumb_error = f.file.error();
          break;
      }
    }
    save.files_.clear();
    if (save.done_) save.done_(result);
  }
  if (group != nullptr) group->AfterCommit();
}

ImageSaveResult WriteImageSave(const ImageSave& save, SaveGroup* group) {
  StagedSave staged = StageImageSave(save);
  CommitSaves({&staged, 1}, group);
  return staged.result();
}

}  // namespace ifs
