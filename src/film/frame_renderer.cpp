#include "film/frame_renderer.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "poster/tone_map.h"

namespace ifs::film {
namespace {

constexpr std::uint32_t kBlockRows = 16;  // rows a thread takes at a time, between looks at the cancel flag

}  // namespace

std::optional<DrawnFrame> FrameRenderer::Draw(const FramePlan& frame, std::uint64_t points) const {
  const std::uint32_t k = std::uint32_t(look_.supersample);
  RenderRequest request;
  request.coef = frame.coef;
  request.width = look_.width * k;
  request.height = look_.height * k;
  request.points = points > 0 ? points : look_.points;
  request.seed = look_.seed;
  request.jobs = jobs_;
  request.palette = look_.palette.entries;
  request.map_colouring = look_.map_colouring;
  request.colour_speed = look_.colour_speed;
  request.cancel = cancel_;
  DrawnFrame drawn;
  drawn.image = RenderImage(request, frame.box);
  if (drawn.image.cancelled) return std::nullopt;
  if (look_.estimator > 0) {
    drawn.estimate = std::make_unique<DensityEstimate>(*drawn.image.cells, look_.estimator * k, jobs_, cancel_);
    if (cancel_ != nullptr && cancel_->load()) return std::nullopt;  // the estimate unfinished
    drawn.image.cells.reset();  // the estimate alone is tone-mapped
    drawn.max_count = drawn.estimate->MaxCount();
  } else {
    drawn.max_count = double(drawn.image.cells->MaxCount(jobs_));
  }
  return drawn;
}

bool FrameRenderer::Tone(const DrawnFrame& drawn, double full_count, RgbFrame& picture) const {
  ToneOptions tone;
  tone.supersample = look_.supersample;
  tone.gamma = look_.gamma;
  tone.depth = 8;
  tone.vibrancy = look_.vibrancy;
  tone.brightness = look_.brightness;
  const RenderFrame& f = drawn.image.frame;
  tone.cells_per_point = f.sx * f.sy / double(look_.points);
  tone.mean_hue = look_.map_colouring;
  tone.full = look_.palette.full;
  tone.background = look_.background;
  tone.full_count = full_count;
  const std::unique_ptr<ToneMap> map =
      drawn.estimate ? std::make_unique<ToneMap>(*drawn.estimate, tone)
                     : std::make_unique<ToneMap>(*drawn.image.cells, tone, std::uint64_t(drawn.max_count));
  picture = RgbFrame(look_.width, look_.height);
  const std::uint32_t blocks = (look_.height + kBlockRows - 1) / kBlockRows;
  const unsigned threads = std::clamp<unsigned>(jobs_, 1, blocks);
  std::atomic<std::uint32_t> next{0};
  auto work = [&] {
    for (std::uint32_t b; (b = next.fetch_add(1)) < blocks;) {
      if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) return;
      const std::uint32_t last = std::min(look_.height, (b + 1) * kBlockRows);
      for (std::uint32_t y = b * kBlockRows; y < last; ++y) map->FillRow(y, picture.row(y));
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  return !(cancel_ != nullptr && cancel_->load());
}

}  // namespace ifs::film
