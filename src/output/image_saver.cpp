#include "output/image_saver.h"

#include "output/pcx_file.h"

namespace ifs {

ImageSaveResult WriteImageSave(const ImageSave& save) {
  ImageSaveResult result;
  const Screen& screen = save.screen;
  result.pcx = SavePcx(screen, 0, 0, screen.GetMaxX(), screen.GetMaxY(), save.pcx, &result.pcx_error);
  if (save.png) result.png = WriteScreenPng(screen, save.png->path, save.png->texts, result.png_error);
  for (const auto& write : save.extras) {
    ImageSaveResult::Extra& extra = result.extras.emplace_back();
    extra.written = write(screen, extra.error);
  }
  if (save.done) save.done(result);
  return result;
}

}  // namespace ifs
