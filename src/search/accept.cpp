#include "search/accept.h"

#include "display/captions.h"
#include "output/image_names.h"
#include "output/pcx_file.h"

namespace ifs {
namespace {

constexpr double kToneTicks = double(0.3f);

}  // namespace

void AcceptAttractor(SearchContext& ctx) {
  SearchState& s = ctx.s;
  Screen& screen = ctx.platform.screen;
  DrawResultCaption(screen, s.code);
  ctx.platform.speaker.Beep();
  s.fname = ImageFileName(s.code);
  s.saverc = SavePcx(screen, 0, 0, screen.GetMaxX(), screen.GetMaxY(), ctx.options.output_dir / s.fname);
  ++ctx.stats.accepted;
  if (ctx.listener != nullptr && !ctx.listener->OnAccepted(ctx)) ctx.stop = true;
  ctx.platform.speaker.PlayTone(1000, kToneTicks);
  ctx.platform.speaker.PlayTone(750, kToneTicks);
}

}  // namespace ifs
