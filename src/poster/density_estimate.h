#pragma once
// Density estimation: every cell's count and colour sums spread over its
// neighbours by a normalised kernel whose radius shrinks as the count
// grows, so that sparse regions come out smooth while dense detail stays
// sharp. A cell of n points has the radius h(n) = R n^-0.4 cells (R at one
// point), and a cell whose radius is down to one cell keeps its points
// itself. The kernel is w(d) = (1 - d^2 / h^2)^2 for a distance d < h
// between cell centres, divided by its sum over the cells it reaches (what
// falls outside the frame is lost). Radii come from a geometric ladder of
// steps of 1/32, so a few hundred kernels serve every count.
//
// The spread is worked out in tiles, each tile by one thread, which goes
// through the source cells around it in rows top to bottom and adds what
// lands in the tile: every estimated cell receives its sums in the same
// order (the sources' row-major order) whatever the tiles and the threads,
// so the same cells give the same estimate, bit for bit.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "poster/render_accumulator.h"

namespace ifs {

class DensityEstimate {
 public:
  struct Cell {
    float count, red, green, blue;
  };
  static constexpr std::size_t kBytesPerCell = sizeof(Cell);

  // The estimate of `cells` with radius `radius` cells at one point (at
  // least 1; 1 leaves every cell as it is) on `threads` threads. Throws
  // std::bad_alloc when there is no room. When `stop` is set on the way the
  // threads end within a row of their tiles, the estimate unfinished.
  DensityEstimate(const RenderAccumulator& cells, double radius, unsigned threads,
                  const std::atomic<bool>* stop = nullptr);
  DensityEstimate(const DensityEstimate&) = delete;
  DensityEstimate& operator=(const DensityEstimate&) = delete;

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  const Cell& At(std::uint32_t x, std::uint32_t y) const { return cells_[std::size_t(y) * width_ + x]; }
  // The largest estimated count of any cell, and the least above zero (0
  // when every cell is empty).
  double MaxCount() const { return max_count_; }
  double LeastCount() const { return least_count_; }

  // The kernel radius for a cell of `count` points (the ladder's step
  // nearest to R count^-0.4), 1 when the cell keeps its points.
  static double KernelRadius(double radius, std::uint64_t count);

 private:
  struct Kernel {
    int reach = 0;               // offsets -reach..reach in each direction
    std::vector<int> half;       // per row (dy + reach): the largest |dx| with a weight
    std::vector<int> start;      // per row: where its weights begin in `weights`
    std::vector<float> weights;  // per row: dx = -half..half
  };
  struct FreeCells {
    void operator()(Cell* cells) const;
  };
  // Adds what lands in columns [first, last) and rows [top, bottom).
  void SpreadTile(const RenderAccumulator& cells, std::uint32_t first, std::uint32_t last, std::uint32_t top,
                  std::uint32_t bottom, const std::atomic<bool>* stop);

  std::uint32_t width_, height_;
  int reach_ = 0;                       // the largest kernel's reach
  std::vector<Kernel> kernels_;         // ladder step j >= 1 (kernels_[0] unused: a cell keeps its points)
  std::vector<std::uint16_t> step_of_;  // per count below spread_limit_: its ladder step
  std::uint64_t spread_limit_ = 1;      // counts from here on keep their points
  std::unique_ptr<Cell[], FreeCells> cells_;
  double max_count_ = 0;
  double least_count_ = 0;
};

}  // namespace ifs
