#include "output/image_saver.h"

#include <algorithm>

#include "output/pcx_file.h"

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
  const Screen& screen = save.screen;
  staged.done_ = save.done;
  staged.sync_after_ = save.sync_after;
  result.extras.resize(save.extras.size());

  if (!PcxRectangleFits(screen, 0, 0, screen.GetMaxX(), screen.GetMaxY())) {
    result.pcx = -1;
  } else {
    std::string why;
    AtomicFile file = Staged(save.pcx, why, [&screen](AtomicFile& f, std::string&) {
      return f.Write(EncodePcx(screen, 0, 0, screen.GetMaxX(), screen.GetMaxY()));
    });
    if (why.empty()) {
      staged.files_.push_back({std::move(file), StagedSave::Slot::kPcx});
    } else {
      result.pcx_error = why;
    }
  }
  if (save.png) {
    std::string& why = result.png_error;
    AtomicFile file = Staged(save.png->path, why, [&](AtomicFile& f, std::string& reason) {
      return EncodeScreenPng(screen, f, save.png->texts, reason);
    });
    if (why.empty()) staged.files_.push_back({std::move(file), StagedSave::Slot::kPng});
  }
  for (std::size_t k = 0; k < save.extras.size(); ++k) {
    const ImageSave::Extra& extra = save.extras[k];
    std::string& why = result.extras[k].error;
    AtomicFile file = Staged(extra.path, why, [&](AtomicFile& f, std::string& reason) {
      return extra.write(screen, f, reason);
    });
    if (why.empty()) staged.files_.push_back({std::move(file), StagedSave::Slot::kExtra, k});
  }
  return staged;
}

void CommitSaves(std::span<StagedSave> saves) {
  std::vector<AtomicFile*> files;
  for (StagedSave& save : saves) {
    for (StagedSave::File& f : save.files_) files.push_back(&f.file);
  }
  CommitTogether(files);
  std::vector<SyncPoint*> sync_points;
  for (StagedSave& save : saves) {
    ImageSaveResult& result = save.result_;
    for (StagedSave::File& f : save.files_) {
      const bool ok = f.file.committed();
      switch (f.slot) {
        case StagedSave::Slot::kPcx:
          result.pcx = ok ? 1 : 0;
          if (!ok) result.pcx_error = f.file.error();
          break;
        case StagedSave::Slot::kPng:
          result.png = ok;
          if (!ok) result.png_error = f.file.error();
          break;
        case StagedSave::Slot::kExtra:
          result.extras[f.extra].written = ok;
          if (!ok) result.extras[f.extra].error = f.file.error();
          break;
      }
    }
    save.files_.clear();
    if (save.done_) save.done_(result);
    if (save.sync_after_ != nullptr &&
        std::find(sync_points.begin(), sync_points.end(), save.sync_after_) == sync_points.end()) {
      sync_points.push_back(save.sync_after_);
    }
  }
  for (SyncPoint* point : sync_points) point->Sync();
}

ImageSaveResult WriteImageSave(const ImageSave& save) {
  StagedSave staged = StageImageSave(save);
  CommitSaves({&staged, 1});
  return staged.result();
}

}  // namespace ifs
