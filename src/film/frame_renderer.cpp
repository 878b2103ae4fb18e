#include "film/frame_renderer.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "poster/exposure.h"
#include "poster/tone_map.h"

namespace ifs::film {
namespace {

constexpr std::uint32_t kBlockRows = 16;  // rows a thread takes at a time, between looks at the cancel flag

}  // namespace

std::optional<DrawnCells> FrameRenderer::Draw(const FrameSurvey& frame, std::uint64_t points) const {
  return DrawCells(look_, frame.coef, frame.box, how_, points, {frame.p1, frame.colour_ends});
}

bool FrameRenderer::Tone(const DrawnCells& drawn, double full_count, RgbFrame& picture) const {
  const std::unique_ptr<ToneMap> map = ToneCells(look_, drawn, full_count);
  picture = RgbFrame(look_.width, look_.height);
  const std::uint32_t blocks = (look_.height + kBlockRows - 1) / kBlockRows;
  const unsigned threads = std::clamp<unsigned>(how_.threads, 1, blocks);
  std::atomic<std::uint32_t> next{0};
  auto work = [&] {
    for (std::uint32_t b; (b = next.fetch_add(1)) < blocks;) {
      if (how_.cancel != nullptr && how_.cancel->load(std::memory_order_relaxed)) return;
      const std::uint32_t last = std::min(look_.height, (b + 1) * kBlockRows);
      for (std::uint32_t y = b * kBlockRows; y < last; ++y) map->FillRow(y, picture.row(y));
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  return !(how_.cancel != nullptr && how_.cancel->load());
}

}  // namespace ifs::film
