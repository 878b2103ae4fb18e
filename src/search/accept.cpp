#include "search/accept.h"

#include "drawing/captions.h"
#include "output/image_names.h"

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
  find.coverage = ctx.form.coverage;
  find.spread = ctx.form.spread;
  find.balance = ctx.form.balance;
  find.candidate = ctx.stats.candidates;
  find.iterations = IterationsSoFar(ctx) + 1;  // this iteration included
  find.seed = ctx.seed;
  find.stream = ctx.options.stream;
  return find;
}

void AcceptAttractor(SearchContext& ctx) {
  SearchState& s = ctx.s;
  Screen& screen = ctx.platform.screen;
  DrawResultCaption(screen, s.code);
  ctx.platform.speaker.Beep();
  s.fname = ImageFileName(s.code);
  ++ctx.stats.accepted;

  // The screen is copied: the next candidate may draw on it at once.
  ImageSave save{screen.Snapshot(), ctx.options.output_dir / s.fname};
  save.key = ctx.options.stream;
  if (SearchListener* listener = ctx.listener; listener != nullptr) {
    listener->AddFiles(ctx, save);
    save.done = [listener, find = FindOf(ctx)](const ImageSaveResult& result) { listener->OnSaved(find, result); };
  }
  s.saverc = ctx.platform.images.Save(std::move(save));
  if (ctx.listener != nullptr && !ctx.listener->OnAccepted(ctx)) ctx.stop = true;
  ctx.platform.speaker.PlayTone(1000, kToneTicks);
  ctx.platform.speaker.PlayTone(750, kToneTicks);
}

}  // namespace ifs
