#include "poster/density_estimate.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

namespace ifs {
namespace {

constexpr long double kCurve = 0.4L;
constexpr long double kLadder = 33.0L / 32.0L;  // ratio of consecutive kernel radii
constexpr std::uint32_t kMinTile = 256;         // cells along each side of a tile, at least

// The ladder step nearest to radius * count^-0.4 (0: the cell keeps its points).
int StepOf(double radius, std::uint64_t count) {
  const long double h = static_cast<long double>(radius) * std::pow(static_cast<long double>(count), -kCurve);
  if (!(h > 1)) return 0;
  return int(std::nearbyint(std::log(h) / std::log(kLadder)));
}

bool Stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(std::memory_order_relaxed); }

long double RadiusOfStep(int step) { return std::pow(kLadder, static_cast<long double>(step)); }

}  // namespace

void DensityEstimate::FreeCells::operator()(Cell* cells) const { std::free(cells); }

double DensityEstimate::KernelRadius(double radius, std::uint64_t count) {
  const int step = StepOf(radius, count);
  return step <= 0 ? 1.0 : double(RadiusOfStep(step));
}

DensityEstimate::DensityEstimate(const RenderAccumulator& cells, double radius, unsigned asked_threads,
                                 const std::atomic<bool>* stop)
    : width_(cells.width()), height_(cells.height()) {
  const std::size_t n = std::max<std::size_t>(1, std::size_t(width_) * height_);
  cells_.reset(static_cast<Cell*>(std::calloc(n, sizeof(Cell))));
  if (!cells_) throw std::bad_alloc();

  // The ladder step of every count that spreads, and the kernels.
  const int top = StepOf(radius, 1);
  while (StepOf(radius, spread_limit_) > 0) {
    step_of_.push_back(std::uint16_t(StepOf(radius, spread_limit_)));
    ++spread_limit_;
  }
  if (!step_of_.empty()) step_of_.insert(step_of_.begin(), 0);  // count 0: nothing to spread
  kernels_.resize(std::size_t(std::max(top, 0)) + 1);
  for (int j = 1; j <= top; ++j) {
    Kernel& k = kernels_[std::size_t(j)];
    const long double r = RadiusOfStep(j);
    const long double r2 = r * r;
    k.reach = int(std::ceil(r)) - 1;
    long double sum = 0;
    std::vector<long double> w;
    for (int dy = -k.reach; dy <= k.reach; ++dy) {
      int half = 0;
      while (half + 1 <= k.reach && static_cast<long double>((half + 1) * (half + 1) + dy * dy) < r2) ++half;
      k.half.push_back(half);
      k.start.push_back(int(w.size()));
      for (int dx = -half; dx <= half; ++dx) {
        const long double q = 1 - static_cast<long double>(dx * dx + dy * dy) / r2;
        w.push_back(q * q);
        sum += q * q;
      }
    }
    for (long double v : w) k.weights.push_back(float(v / sum));
    reach_ = std::max(reach_, k.reach);
  }

  // Tiles, handed out to the threads in turn.
  const std::uint32_t tile = std::max<std::uint32_t>(kMinTile, std::uint32_t(4 * reach_));
  const std::uint32_t across = (width_ + tile - 1) / tile;
  const std::uint32_t tiles = across * ((height_ + tile - 1) / tile);
  const unsigned threads = std::clamp<unsigned>(asked_threads, 1, std::max<std::uint32_t>(tiles, 1));
  std::atomic<std::uint32_t> next{0};
  std::mutex hold;
  std::exception_ptr failure;
  auto work = [&] {
    try {
      for (std::uint32_t t; (t = next.fetch_add(1)) < tiles && !Stopped(stop);) {
        const std::uint32_t x = t % across * tile, y = t / across * tile;
        SpreadTile(cells, x, std::min(width_, x + tile), y, std::min(height_, y + tile), stop);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(hold);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
  float best = 0, least = HUGE_VALF;
  for (std::size_t k = 0; k < std::size_t(width_) * height_; ++k) {
    const float count = cells_[k].count;
    best = std::max(best, count);
    if (count > 0) least = std::min(least, count);
  }
  max_count_ = best;
  least_count_ = best > 0 ? least : 0;
}

void DensityEstimate::SpreadTile(const RenderAccumulator& cells, std::uint32_t first, std::uint32_t last,
                                 std::uint32_t top, std::uint32_t bottom, const std::atomic<bool>* stop) {
  const std::int64_t w = width_;
  const std::int64_t lo = std::max<std::int64_t>(0, std::int64_t(first) - reach_);
  const std::int64_t hi = std::min<std::int64_t>(w, std::int64_t(last) + reach_);
  const std::int64_t y_lo = std::max<std::int64_t>(0, std::int64_t(top) - reach_);
  const std::int64_t y_hi = std::min<std::int64_t>(height_, std::int64_t(bottom) + reach_);
  Cell* const out = cells_.get();
  for (std::int64_t y = y_lo; y < y_hi && !Stopped(stop); ++y) {
    for (std::int64_t x = lo; x < hi; ++x) {
      const CellTotals t = cells.Totals(std::uint32_t(x), std::uint32_t(y));
      if (t.count == 0) continue;
      const Cell v{float(t.count), float(t.red), float(t.green), float(t.blue)};
      const int step = t.count < spread_limit_ ? step_of_[t.count] : 0;
      if (step == 0) {
        if (x >= first && x < last && y >= top && y < bottom) {
          Cell& c = out[y * w + x];
          c.count += v.count;
          c.red += v.red;
          c.green += v.green;
          c.blue += v.blue;
        }
        continue;
      }
      const Kernel& k = kernels_[std::size_t(step)];
      for (int dy = -k.reach; dy <= k.reach; ++dy) {
        const std::int64_t ty = y + dy;
        if (ty < top || ty >= bottom) continue;
        const int half = k.half[std::size_t(dy + k.reach)];
        const std::int64_t dx_lo = std::max<std::int64_t>(-half, std::int64_t(first) - x);
        const std::int64_t dx_hi = std::min<std::int64_t>(half, std::int64_t(last) - 1 - x);
        const float* weight = k.weights.data() + k.start[std::size_t(dy + k.reach)] + half;
        Cell* row = out + ty * w + x;
        for (std::int64_t dx = dx_lo; dx <= dx_hi; ++dx) {
          const float f = weight[dx];
          Cell& c = row[dx];
          c.count += f * v.count;
          c.red += f * v.red;
          c.green += f * v.green;
          c.blue += f * v.blue;
        }
      }
    }
  }
}

}  // namespace ifs
