#include "poster/render_image.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace ifs {
namespace {

constexpr std::size_t kMaxChains = 1024;
constexpr std::uint64_t kPointsPerChain = 8192;
constexpr unsigned kMaxThreads = 256;
constexpr std::size_t kBufferBudget = std::size_t{32} << 20;  // all writers together

}  // namespace

std::size_t ChainCount(std::uint64_t points) {
  const std::uint64_t wanted = std::max<std::uint64_t>(1, points / kPointsPerChain);
  const std::uint64_t lanes = (wanted + kChainLanes - 1) / kChainLanes * kChainLanes;
  return std::size_t(std::min<std::uint64_t>(lanes, kMaxChains));
}

std::vector<Chain> MakeChains(std::uint64_t seed, std::uint64_t points) {
  const std::size_t n = ChainCount(points);
  std::vector<Chain> chains(n);
  Random stream(seed);  // stream j is stream 0 jumped j times
  for (std::size_t j = 0; j < n; ++j) {
    chains[j].rng = stream;
    chains[j].points = points / n + (j < points % n ? 1 : 0);
    stream.Jump();
  }
  return chains;
}

RenderedImage RenderImage(const PictureLook& look, const std::array<double, 13>& coef, const OrbitBox& box,
                          const DrawSettings& how, std::uint64_t points, const MapWeights& weights,
                          const std::function<void(std::uint64_t)>& progress) {
  const auto k = std::uint32_t(look.supersample);
  const std::uint32_t width = look.width * k, height = look.height * k;
  RenderedImage image;
  image.frame = FitFrame(box, width, height, look.stretch);
  image.cells = std::make_unique<RenderAccumulator>(width, height);
  const std::vector<Chain> chains = MakeChains(look.seed, points > 0 ? points : look.points);
  image.chains = chains.size();
  const Palette& palette = look.palette.entries;
  const ShadeSpeed speed = ShadeSpeed::Of(look.colour_speed, weights.colour_ends);

  const std::size_t groups = (chains.size() + kChainLanes - 1) / kChainLanes;
  const unsigned threads = std::clamp<unsigned>(how.threads, 1, std::min<unsigned>(kMaxThreads, unsigned(groups)));
  const std::size_t buffer_bytes = kBufferBudget / threads;

  std::atomic<std::size_t> next_group{0};
  std::atomic<std::uint64_t> done{0};
  unsigned running = threads;  // under `merge`
  std::condition_variable finished;
  std::mutex merge;
  std::exception_ptr failure;
  auto work = [&] {
    try {
      RenderAccumulator::Writer writer(*image.cells, image.frame, palette, buffer_bytes, threads == 1,
                                       look.map_colouring);
      ChainCounts counts;
      for (std::size_t g; (g = next_group.fetch_add(1)) < groups;) {
        if (how.cancel != nullptr && how.cancel->load(std::memory_order_relaxed)) break;
        const std::size_t first = g * kChainLanes;
        const std::size_t last = std::min<std::size_t>(first + kChainLanes, chains.size());
        const std::span<const Chain> group(chains.data() + first, last - first);
        counts += RunChains(coef, weights.p1, group, how.kernel, writer, &done, speed, how.cancel);
      }
      writer.Flush();
      const std::lock_guard<std::mutex> hold(merge);
      image.counts += counts;
      image.outside += writer.outside();
    } catch (...) {
      const std::lock_guard<std::mutex> hold(merge);
      if (!failure) failure = std::current_exception();
      next_group.store(groups);
    }
    const std::lock_guard<std::mutex> hold(merge);
    if (--running == 0) finished.notify_all();
  };
  if (threads == 1 && !progress) {
    // One chain runner and no one to tell: on this thread (a thumbnail's,
    // for each find, spares starting and ending a thread).
    work();
  } else {
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    {
      std::unique_lock<std::mutex> wait(merge);
      while (running > 0) {
        if (progress) {
          wait.unlock();
          progress(done.load(std::memory_order_relaxed));
          wait.lock();
        }
        finished.wait_for(wait, std::chrono::milliseconds(100), [&] { return running == 0; });
      }
    }
    for (auto& t : pool) t.join();
  }
  if (failure) std::rethrow_exception(failure);
  image.cancelled = how.cancel != nullptr && how.cancel->load();
  if (progress) progress(done.load());
  return image;
}

}  // namespace ifs
