#include "output/image_saver.h"

#include "output/pcx_file.h"
#include "output/thumbnail.h"

namespace ifs {

ImageSaveResult WriteImageSave(const ImageSave& save) {
  ImageSaveResult result;
  const Screen& screen = save.screen;
  result.pcx = SavePcx(screen, 0, 0, screen.GetMaxX(), screen.GetMaxY(), save.pcx, &result.pcx_error);
  if (save.png) result.png = WriteScreenPng(screen, save.png->path, save.png->texts, result.png_error);
  if (save.thumb) result.thumb = WriteThumbnail(screen, *save.thumb, result.thumb_error);
  if (save.done) save.done(result);
  return result;
}

}  // namespace ifs
