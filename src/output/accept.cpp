#include "output/accept.h"

#include "display/captions.h"
#include "output/pcx_file.h"

namespace ifs {
namespace {

constexpr double kToneTicks = double(0.3f);

}  // namespace

std::string ImageFileName(std::string_view code) { return std::string(code.substr(0, 8)) + ".PCX"; }

void AcceptAttractor(SearchContext& ctx) {
  SearchState& s = ctx.s;
  Screen& screen = *ctx.platform.screen;
  DrawResultCaption(ctx);
  ctx.platform.speaker->Beep();
  s.fname = ImageFileName(s.code);
  s.saverc = SavePcx(screen, 0, 0, screen.GetMaxX(), screen.GetMaxY(), ctx.options.output_dir / s.fname);
  ++ctx.stats.accepted;
  if (ctx.listener != nullptr && !ctx.listener->OnAccepted(ctx)) ctx.stop = true;
  ctx.platform.speaker->PlayTone(1000, kToneTicks);
  ctx.platform.speaker->PlayTone(750, kToneTicks);
}

}  // namespace ifs
