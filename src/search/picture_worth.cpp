#include "search/picture_worth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace ifs {
namespace {

constexpr int kW = kWorthGridWidth;
constexpr int kH = kWorthGridHeight;
constexpr int kReach = 3;  // the straightness looks this many cells around a lit cell

// A gate that rises straight from 0.1 to 1 as v goes from `fails` to
// `passes` (either way round).
double Gate(double v, double fails, double passes) {
  const long double t = std::clamp((static_cast<long double>(v) - fails) / (passes - fails), 0.0L, 1.0L);
  return double(0.1L + 0.9L * t);
}

// The points counted in each cell of the grid, row by row.
using Grid = std::array<std::uint32_t, std::size_t(kW) * kH>;

// The grid's counts; false when the frame has no extent.
bool Count(std::span<const double> xs, std::span<const double> ys, const OrbitBox& frame, Grid& grid) {
  grid.fill(0);
  const long double width = static_cast<long double>(frame.xmax) - frame.xmin;
  const long double height = static_cast<long double>(frame.ymax) - frame.ymin;
  const long double cell = std::max(width / kW, height / kH);
  if (!(cell > 0) || !std::isfinite(cell)) return false;
  const long double x0 = (static_cast<long double>(frame.xmin) + frame.xmax) / 2 - cell * (kW / 2.0L);
  const long double y0 = (static_cast<long double>(frame.ymin) + frame.ymax) / 2 - cell * (kH / 2.0L);
  const long double per_cell = 1 / cell;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const double u = double((xs[i] - x0) * per_cell);
    const double v = double((ys[i] - y0) * per_cell);
    if (!(u >= 0 && v >= 0 && u < kW && v < kH)) continue;
    ++grid[std::size_t(v) * kW + std::size_t(u)];  // truncated: the floor of a value not below 0
  }
  return true;
}

// The boxes of 1, 2, 4 and 8 cells a side that hold a lit cell (those on
// the grid's far edges cut short), each scale made from the one below.
std::array<int, 4> LitBoxes(const Grid& grid) {
  std::array<bool, std::size_t(kW) * kH> lit;
  for (std::size_t k = 0; k < grid.size(); ++k) lit[k] = grid[k] != 0;
  std::array<int, 4> boxes{};
  int w = kW, h = kH;
  for (int scale = 0; scale < 4; ++scale) {
    for (int k = 0; k < w * h; ++k) boxes[std::size_t(scale)] += lit[std::size_t(k)];
    const int hw = (w + 1) / 2, hh = (h + 1) / 2;
    for (int y = 0; y < hh; ++y) {
      for (int x = 0; x < hw; ++x) {
        bool any = false;
        for (int v = 2 * y; v < std::min(2 * y + 2, h); ++v) {
          for (int u = 2 * x; u < std::min(2 * x + 2, w); ++u) any = any || lit[std::size_t(v) * w + std::size_t(u)];
        }
        lit[std::size_t(y) * hw + std::size_t(x)] = any;  // behind the cells still to be read
      }
    }
    w = hw;
    h = hh;
  }
  return boxes;
}

// The least-squares slope of ln(lit boxes) against ln(1 / size) over the
// sizes 1, 2, 4, 8: -sum (k - 1.5) ln n_k / (5 ln 2).
double BoxDimension(const Grid& grid) {
  const std::array<int, 4> boxes = LitBoxes(grid);
  long double sum = 0;
  for (int k = 0; k < 4; ++k) sum += (k - 1.5L) * std::log(static_cast<long double>(boxes[std::size_t(k)]));
  return double(-sum / (5 * std::log(2.0L)));
}

// The share of the lit cells of the grid at half resolution whose eight
// neighbours are lit too (a cell on the grid's edge never is).
double Solid(const Grid& grid) {
  constexpr int kHalfW = kW / 2, kHalfH = kH / 2;
  std::array<bool, std::size_t(kHalfW) * kHalfH> lit{};
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x)
      lit[std::size_t(y / 2) * kHalfW + std::size_t(x / 2)] |= grid[std::size_t(y) * kW + std::size_t(x)] != 0;
  }
  int cells = 0, inside = 0;
  for (int y = 0; y < kHalfH; ++y) {
    for (int x = 0; x < kHalfW; ++x) {
      if (!lit[std::size_t(y) * kHalfW + std::size_t(x)]) continue;
      ++cells;
      bool all = x > 0 && y > 0 && x < kHalfW - 1 && y < kHalfH - 1;
      for (int v = y - 1; v <= y + 1 && all; ++v) {
        for (int u = x - 1; u <= x + 1 && all; ++u) all = lit[std::size_t(v) * kHalfW + std::size_t(u)];
      }
      inside += all;
    }
  }
  return cells > 0 ? double(static_cast<long double>(inside) / cells) : 0;
}

// The mean over the lit cells of the coherence of the lit cells within
// kReach of each: with m the second moments of their offsets about their
// mean, sqrt((mxx - myy)^2 + 4 mxy^2) / (mxx + myy) (1 for a cell alone).
// The sums over each window come from summed-area tables of the lit cells
// and of their coordinates' powers.
double Straight(const Grid& grid) {
  constexpr int kSw = kW + 1;
  // table[(y + 1) kSw + x + 1]: the sums of 1, x, y, x^2, y^2 and xy over
  // the lit cells (u, v) with u <= x and v <= y; row 0 and column 0 are nil.
  using Sums = std::array<std::int32_t, 8>;  // six used: eight pack into vector registers
  std::array<Sums, std::size_t(kSw) * (kH + 1)> table;
  for (int x = 0; x < kSw; ++x) table[std::size_t(x)] = Sums{};
  for (int y = 0; y < kH; ++y) {
    Sums row{};  // the sums along this row so far
    table[std::size_t(y + 1) * kSw] = row;
    for (int x = 0; x < kW; ++x) {
      if (grid[std::size_t(y) * kW + std::size_t(x)] != 0) {
        const Sums here = {1, x, y, x * x, y * y, x * y, 0, 0};
        for (std::size_t s = 0; s < row.size(); ++s) row[s] += here[s];
      }
      const std::size_t at = std::size_t(y + 1) * kSw + std::size_t(x + 1);
      for (std::size_t s = 0; s < row.size(); ++s) table[at][s] = table[at - kSw][s] + row[s];
    }
  }
  long double total = 0;
  int cells = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (grid[std::size_t(y) * kW + std::size_t(x)] == 0) continue;
      const std::size_t x0 = std::size_t(std::max(0, x - kReach)), x1 = std::size_t(std::min(kW, x + kReach + 1));
      const std::size_t y0 = std::size_t(std::max(0, y - kReach)), y1 = std::size_t(std::min(kH, y + kReach + 1));
      std::array<long double, 6> w;
      for (std::size_t s = 0; s < w.size(); ++s) {
        w[s] = table[y1 * kSw + x1][s] - table[y0 * kSw + x1][s] - table[y1 * kSw + x0][s] + table[y0 * kSw + x0][s];
      }
      const long double n = w[0];
      const long double mx = w[1] / n, my = w[2] / n;
      const long double mxx = w[3] / n - mx * mx, myy = w[4] / n - my * my, mxy = w[5] / n - mx * my;
      const long double trace = mxx + myy;
      total += trace > 0 ? std::sqrt((mxx - myy) * (mxx - myy) + 4 * mxy * mxy) / trace : 1.0L;
      ++cells;
    }
  }
  return double(total / cells);
}

}  // namespace

PictureMeasures MeasurePicture(std::span<const double> xs, std::span<const double> ys, const OrbitBox& frame) {
  PictureMeasures picture;
  Grid grid;
  if (!Count(xs, ys, frame, grid)) return picture;
  std::uint64_t lit = 0, points = 0;
  for (const std::uint32_t c : grid) {
    lit += c != 0;
    points += c;
  }
  if (lit == 0) return picture;
  std::uint64_t faint = 0;
  for (const std::uint32_t c : grid) faint += c != 0 && 4 * c * lit < points;
  picture.dimension = BoxDimension(grid);
  picture.fill = double(static_cast<long double>(lit) / grid.size());
  picture.solid = Solid(grid);
  picture.faint = double(static_cast<long double>(faint) / lit);
  picture.straight = Straight(grid);
  return picture;
}

double WorthOf(const PictureMeasures& picture, double spread) {
  if (!(picture.fill > 0)) return 0;
  const long double gates = static_cast<long double>(Gate(picture.dimension, 1.1, 1.5)) *
                            Gate(picture.solid, 0.85, 0.45) * Gate(picture.faint, 0.6, 0.3) * Gate(spread, 0.3, 0.8) *
                            Gate(picture.straight, 0.75, 0.35);
  return double(gates * (0.5L + picture.fill) / 1.5L);
}

}  // namespace ifs
