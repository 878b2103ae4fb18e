#pragma once
// The poster's cells: per cell the number of points that fell into it and
// the sums of their colours' red, green and blue (the palette's 6-bit
// values). Each total is a 32-bit word in the cell plus, in the rare cell
// that needs it, a count of carries kept aside, so the totals are exact
// and do not depend on the order in which the points arrived: any number
// of threads give the same cells.
//
// Threads write through their own Writer, which bins points into the
// frame and buffers them by band of consecutive cells (at most 1024 bands,
// of 2^12 cells at least, so that a band mostly stays in the cache); a full
// buffer is added to its band under the band's lock, so the adds of one
// flush stay within a small part of memory. A writer that is the only one
// needs no locks: it adds its points straight into the cells, each batch
// one batch late, once the cells it falls into have been fetched.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "poster/render_chain.h"
#include "poster/render_frame.h"
#include "state/search_state.h"

namespace ifs {

struct CellTotals {
  std::uint64_t count = 0, red = 0, green = 0, blue = 0;
  friend bool operator==(const CellTotals&, const CellTotals&) = default;
};

class RenderAccumulator {
 public:
  static constexpr std::size_t kBytesPerCell = 16;

  // Zeroed cells, allocated lazily by the system; throws std::bad_alloc
  // when there is no room.
  RenderAccumulator(std::uint32_t width, std::uint32_t height);
  RenderAccumulator(const RenderAccumulator&) = delete;
  RenderAccumulator& operator=(const RenderAccumulator&) = delete;

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  CellTotals Totals(std::uint32_t x, std::uint32_t y) const {
    const std::size_t index = std::size_t(y) * width_ + x;
    const Cell& c = cells_[index];
    CellTotals t{c.count, c.red, c.green, c.blue};
    if (!carries_.empty()) AddCarried(index, t);
    return t;
  }
  // The largest count of any cell (threads: the caller's, and up to `threads` more).
  std::uint64_t MaxCount(unsigned threads = 1) const;

  class Writer;

 private:
  struct Cell {
    std::uint32_t count, red, green, blue;  // in this order: one 16-byte add updates them all
  };
  static_assert(sizeof(Cell) == 16);
  struct FreeCells {
    void operator()(Cell* cells) const;
  };
  std::size_t bands() const { return ((std::size_t(width_) * height_ - 1) >> band_shift_) + 1; }
  // One carry out of each word of the cell at `index` whose bit is set in
  // `words` (bit 0: count, 1: red, 2: green, 3: blue).
  void AddCarries(std::size_t index, int words);
  // The carries kept aside for the cell at `index`, into its totals.
  void AddCarried(std::size_t index, CellTotals& t) const;

  std::uint32_t width_, height_;
  int band_shift_;  // log2 of the cells in a band
  std::unique_ptr<Cell[], FreeCells> cells_;
  std::unique_ptr<std::mutex[]> band_locks_;
  std::mutex carry_lock_;
  std::unordered_map<std::size_t, CellTotals> carries_;  // per cell: carries out of each word
};

class RenderAccumulator::Writer final : public PointSink {
 public:
  // `palette` holds the colours the cells sum; `buffer_bytes` bounds the
  // buffers. `alone`: no other writer adds to `acc` while this one lives.
  // `by_shade`: a point's palette entry is its colour coordinate's, not its
  // run colour (which still tells an empty slot, 0, from a point).
  Writer(RenderAccumulator& acc, const RenderFrame& frame, const Palette& palette, std::size_t buffer_bytes,
         bool alone = false, bool by_shade = false);
  ~Writer() override { Flush(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void Take(const PointBatch& batch) override;
  // Adds everything buffered.
  void Flush();
  // Points that fell outside the frame.
  std::uint64_t outside() const { return outside_; }

 private:
  // Each band's buffer is split in kWays parts, filled in turn by the
  // points of a group of four: the counts of one band then grow along four
  // independent chains rather than one.
  static constexpr std::size_t kWays = 4;
  void Add(std::int64_t cell, std::uint32_t colour, std::size_t way) {
    if (cell < 0) {
      ++outside_;
      return;
    }
    const std::size_t buffer = (std::size_t(cell) >> shift_) * kWays + way;
    const std::uint32_t fill = fill_[buffer];  // read once: the entry's store might alias it
    entries_[buffer * capacity_ + fill] = ((std::uint32_t(cell) & mask_) << 8) | colour;
    fill_[buffer] = fill + 1;
    if (fill + 1 == capacity_) FlushBuffer(buffer);
  }
  // The palette entry of each point of `batch`.
  const std::uint8_t* Key(const PointBatch& batch) const { return by_shade_ ? batch.shade : batch.colour; }
  // x86-64 only (AVX2): four points binned at a time.
  void TakeVector(const PointBatch& batch);
  void TakeDirect(const PointBatch& batch);
  void AddPending();
  void FlushBuffer(std::size_t buffer);
  // Adds one point's addend to the cell at `index`, carries included.
  void AddToCell(std::size_t index, std::uint32_t colour);

  RenderAccumulator& acc_;
  RenderFrame frame_;
  Palette palette_;
  bool by_shade_;
  struct alignas(16) Addend {
    std::uint32_t words[4];  // 1 and the colour's red, green and blue, as in a Cell
  };
  std::array<Addend, 256> addends_;
  bool vector_;
  bool direct_;  // points go straight into the cells, without buffers
  int shift_;
  std::uint32_t mask_;
  std::size_t capacity_;                // entries per buffer
  std::vector<std::uint32_t> entries_;  // per buffer: (cell in band << 8) | colour
  std::vector<std::uint32_t> fill_;
  std::uint64_t outside_ = 0;
  // A sole writer's binned points, added one batch late.
  struct Pending {
    std::uint32_t cells[PointBatch::kCapacity];
    std::uint8_t colours[PointBatch::kCapacity];
    int size = 0;
  };
  Pending pending_[2];
  int current_ = 0;  // the batch whose adds are due
};

}  // namespace ifs
