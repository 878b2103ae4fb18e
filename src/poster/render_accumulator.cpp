#include "poster/render_accumulator.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ifs {

void RenderAccumulator::FreeCells::operator()(Cell* cells) const { std::free(cells); }

namespace {

constexpr int kMinBandShift = 12;
constexpr std::size_t kMaxBands = 1024;

int BandShift(std::size_t cells) {
  int shift = kMinBandShift;
  while ((cells >> shift) >= kMaxBands) ++shift;
  return shift;
}

}  // namespace

RenderAccumulator::RenderAccumulator(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height), band_shift_(BandShift(std::size_t(width) * height)) {
  const std::size_t n = std::max<std::size_t>(1, std::size_t(width) * height);
  // calloc of a large block maps fresh zero pages: nothing is written
  // until a point lands there.
  cells_.reset(static_cast<Cell*>(std::calloc(n, sizeof(Cell))));
  if (!cells_) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Big pages spare the address translation most of its misses.
  const std::uintptr_t page = 2u << 20;
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(cells_.get()) + page - 1) & ~(page - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(cells_.get() + n)) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
  band_locks_ = std::make_unique<std::mutex[]>(bands());
}

void RenderAccumulator::AddCarried(std::size_t index, CellTotals& t) const {
  const auto it = carries_.find(index);
  if (it != carries_.end()) {
    t.count += it->second.count << 32;
    t.red += it->second.red << 32;
    t.green += it->second.green << 32;
    t.blue += it->second.blue << 32;
  }
}

std::uint64_t RenderAccumulator::MaxCount(unsigned threads) const {
  const std::size_t n = std::size_t(width_) * height_;
  std::uint64_t best = 0;
  if (carries_.empty()) {
    const unsigned parts = std::max(1u, std::min<unsigned>(threads, unsigned(n >> 20) + 1));
    std::vector<std::uint32_t> part_max(parts, 0);
    std::vector<std::thread> threads;
    for (unsigned p = 0; p < parts; ++p) {
      auto scan = [this, n, p, parts, &part_max] {
        const std::size_t lo = n * p / parts, hi = n * (p + 1) / parts;
        std::uint32_t m = 0;
        for (std::size_t k = lo; k < hi; ++k) m = std::max(m, cells_[k].count);
        part_max[p] = m;
      };
      if (p + 1 == parts) {
        scan();
      } else {
        threads.emplace_back(scan);
      }
    }
    for (auto& t : threads) t.join();
    for (std::uint32_t m : part_max) best = std::max<std::uint64_t>(best, m);
    return best;
  }
  for (std::uint32_t y = 0; y < height_; ++y) {
    for (std::uint32_t x = 0; x < width_; ++x) best = std::max(best, Totals(x, y).count);
  }
  return best;
}

void RenderAccumulator::AddCarries(std::size_t index, int words) {
  std::lock_guard<std::mutex> hold(carry_lock_);
  CellTotals& c = carries_[index];
  c.count += words & 1;
  c.red += (words >> 1) & 1;
  c.green += (words >> 2) & 1;
  c.blue += (words >> 3) & 1;
}

}  // namespace ifs
