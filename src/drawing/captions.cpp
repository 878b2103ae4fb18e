#include "drawing/captions.h"

#include <cmath>

namespace ifs {
namespace {

// Half the largest column less an offset, rounded half to even: 224.5 -> 224.
std::int16_t Column(const Screen& screen, int offset) {
  const long double column = static_cast<long double>(screen.GetMaxX()) / 2 - offset;
  return static_cast<std::int16_t>(std::nearbyint(column));
}

constexpr int kTitleOffset = 175;
constexpr int kCaptionOffset = 160;
constexpr std::size_t kBandLength = 79;

}  // namespace

std::string ResultCaption(std::string_view code) {
  std::string caption(CAPTION_PREFIX);
  caption += code;
  caption += CREDIT_SUFFIX;
  return caption;
}

void DrawTitle(Screen& screen) { screen.DrawText(1, 255, 0, TITLE_LINE, Column(screen, kTitleOffset), 0); }

void DrawResultCaption(Screen& screen, std::string_view code) {
  screen.DrawText(1, 255, 0, std::string(kBandLength, ' '), Column(screen, kTitleOffset), 0);
  screen.DrawText(1, 255, 0, ResultCaption(code), Column(screen, kCaptionOffset), 0);
}

}  // namespace ifs
