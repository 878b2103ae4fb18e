#include "search/accept.h"

#include "drawing/captions.h"
#include "output/image_names.h"
#include "search/find_texts.h"

namespace ifs {
namespace {

constexpr double kToneTicks = double(0.3f);

}  // namespace

Find FindOf(const SearchContext& ctx) {
  const SearchState& s = ctx.s;
  Find find;
  find.code = s.code;
  find.file = s.fname;
  find.lyapunov = s.lyap;
  find.dimension = s.dim;
  SetFormFields(ctx.form, find);
  find.candidate = ctx.stats.candidates;
  find.iterations = IterationsSoFar(ctx) + 1;  // this iteration included
  find.seed = ctx.seed;
  find.stream = ctx.options.stream;
  find.job = ctx.options.job;
  if (ctx.options.files.png) find.png = PngFileName(s.code);
  if (ctx.options.files.thumb) find.thumb = ThumbPath(s.code);
  return find;
}

Find AsSaved(Find find, const ImageSaveResult& result) {
  if (result.pcx != 1) find.file.clear();
  if (!result.png) find.png.clear();
  if (!result.thumb) find.thumb.clear();
  return find;
}

void AcceptAttractor(SearchContext& ctx) {
  SearchState& s = ctx.s;
  Screen& screen = ctx.platform.screen;
  DrawResultCaption(screen, s.code);
  ctx.platform.speaker.Beep();
  s.fname = ImageFileName(s.code);
  ++ctx.stats.accepted;

  // The find is taken once: its save's files and texts (those the listener
  // leaves it), and what the listener hears once they are written. The
  // screen is copied, for a find with files: the next candidate may draw
  // on it at once.
  Find find = FindOf(ctx);
  if (ctx.listener != nullptr) ctx.listener->ChooseFiles(find);
  const std::filesystem::path& folder = ctx.options.output_dir;
  ImageSave save;
  if (!find.file.empty() || !find.png.empty() || !find.thumb.empty()) save.screen = screen.Snapshot();
  if (!find.file.empty()) save.pcx = folder / find.file;
  if (!find.png.empty()) save.png = ImageSave::Png{folder / find.png, FindPngTexts(find)};
  if (!find.thumb.empty()) {
    save.thumb = folder / find.thumb;
    const ThumbnailDrawer* draw = ctx.listener != nullptr ? ctx.listener->Thumbnails() : nullptr;
    if (draw != nullptr) {
      save.draw_thumb = [draw, code = find.code](std::vector<std::uint8_t>& pixels) { return (*draw)(code, pixels); };
    }
  }
  save.key = ctx.options.stream;
  save.tag = find.candidate;
  if (SearchListener* listener = ctx.listener; listener != nullptr) {
    save.done = [listener, find](const ImageSaveResult& result) { listener->OnSaved(find, result); };
  }
  s.saverc = ctx.platform.images.Save(std::move(save));
  if (ctx.listener != nullptr && !ctx.listener->OnAccepted(ctx)) ctx.stop = true;
  ctx.platform.speaker.PlayTone(1000, kToneTicks);
  ctx.platform.speaker.PlayTone(750, kToneTicks);
}

}  // namespace ifs
