// The writers of the poster's cells: binning into the frame, the band
// buffers, and the adds of a writer that is alone. On x86-64 (where the
// vector kernels are built) four points are binned at a time when the
// processor has AVX2, and the four words of a cell are added together in
// one SSE2 add; elsewhere point by point and word by word.

#include <algorithm>
#include <cstring>
#include <mutex>

#if IFS_VECTOR_KERNEL
#include <immintrin.h>
#endif

#include "poster/render_accumulator.h"

namespace ifs {

namespace {

#if IFS_VECTOR_KERNEL
// Count, red, green and blue of the cell at `c` in one add of four 32-bit
// words; all bits set in the words that wrapped, which are now below what
// was added to them (unsigned).
inline __m128i AddWrapping(void* c, __m128i add) {
  const __m128i sum = _mm_add_epi32(_mm_loadu_si128(static_cast<const __m128i*>(c)), add);
  _mm_storeu_si128(static_cast<__m128i*>(c), sum);
  const __m128i bias = _mm_set1_epi32(std::int32_t(0x80000000u));
  return _mm_cmplt_epi32(_mm_xor_si128(sum, bias), _mm_xor_si128(add, bias));
}
inline __m128i LoadWords(const std::uint32_t* words) { return _mm_load_si128(reinterpret_cast<const __m128i*>(words)); }
inline int WordsOf(__m128i mask) { return _mm_movemask_ps(_mm_castsi128_ps(mask)); }

// The four words of `add` added to the cell at `c`: bit w set for each word
// w that wrapped.
inline int AddToWords(void* c, const std::uint32_t* add) { return WordsOf(AddWrapping(c, LoadWords(add))); }
#else
inline int AddToWords(void* c, const std::uint32_t* add) {
  std::uint32_t words[4];
  std::memcpy(words, c, sizeof words);
  int wrapped = 0;
  for (int w = 0; w < 4; ++w) {
    words[w] += add[w];
    if (words[w] < add[w]) wrapped |= 1 << w;
  }
  std::memcpy(c, words, sizeof words);
  return wrapped;
}
#endif

}  // namespace

RenderAccumulator::Writer::Writer(RenderAccumulator& acc, const RenderFrame& frame, const Palette& palette,
                                  std::size_t buffer_bytes, bool alone, bool by_shade)
    : acc_(acc),
      frame_(frame),
      palette_(palette),
      by_shade_(by_shade),
#if IFS_VECTOR_KERNEL
      vector_(__builtin_cpu_supports("avx2")),
#else
      vector_(false),
#endif
      direct_(alone),
      shift_(acc.band_shift_),
      mask_((1u << acc.band_shift_) - 1) {
  for (int k = 0; k < 256; ++k) {
    const PaletteEntry& p = palette_[std::size_t(k)];
    addends_[std::size_t(k)] = {{1, p.red, p.green, p.blue}};
  }
  if (direct_) {
    capacity_ = 0;
    return;
  }
  const std::size_t buffers = acc_.bands() * kWays;
  capacity_ = std::clamp<std::size_t>(buffer_bytes / (buffers * sizeof(std::uint32_t)), 16, 1024);
  entries_.resize(buffers * capacity_);
  fill_.assign(buffers, 0);
}

void RenderAccumulator::Writer::Take(const PointBatch& batch) {
#if IFS_VECTOR_KERNEL
  if (vector_) {
    TakeVector(batch);
    return;
  }
#endif
  for (int k = 0; k < batch.size; ++k) {
    if (batch.colour[k] == 0) continue;
    const std::int64_t cell = frame_.CellOf(batch.x[k], batch.y[k]);
    if (direct_ && cell >= 0) {
      AddToCell(std::size_t(cell), Key(batch)[k]);
    } else {
      Add(cell, Key(batch)[k], std::size_t(k) % kWays);
    }
  }
}

#if IFS_VECTOR_KERNEL
namespace {

// The cell of each point of `batch` with a colour, four points at a time:
// put(k, cell) for point k, a negative cell for one outside the frame,
// in the order of the points; gone() for one beyond the frame by a cell or
// more; put_all(k, cells) for four points k..k+3 that all have a colour and
// fall well inside the frame (the usual case). The double u differs from CellOf's (x87 difference and product,
// then rounded) by less than 2^-50 of itself, so both have the same floor
// unless u is within 2^-36 of a whole number (sides below 2^14 cells) or
// beyond the frame by less than a cell; those few points go through CellOf
// itself.
template <class Put, class PutAll, class Gone>
__attribute__((target("avx2"), always_inline)) inline void BinVector(const RenderFrame& frame, const PointBatch& batch,
                                                                     Put put, PutAll put_all, Gone gone_point) {
  const __m256d x0 = _mm256_set1_pd(frame.x0), y0 = _mm256_set1_pd(frame.y0);
  const __m256d sx = _mm256_set1_pd(frame.sx), sy = _mm256_set1_pd(frame.sy);
  const __m256d w = _mm256_set1_pd(frame.width), h = _mm256_set1_pd(frame.height);
  const __m256d near = _mm256_set1_pd(0x1p-36), far = _mm256_set1_pd(1 - 0x1p-36);
  const __m256d one = _mm256_set1_pd(1), zero = _mm256_setzero_pd();
  int k = 0;
  for (; k + 4 <= batch.size; k += 4) {
    std::uint32_t colours;
    std::memcpy(&colours, batch.colour + k, 4);
    if (colours == 0) continue;
    const __m256d u = _mm256_mul_pd(_mm256_sub_pd(_mm256_loadu_pd(batch.x + k), x0), sx);
    const __m256d v = _mm256_mul_pd(_mm256_sub_pd(y0, _mm256_loadu_pd(batch.y + k)), sy);
    const __m256d fu = _mm256_floor_pd(u), fv = _mm256_floor_pd(v);
    const __m256d ru = _mm256_sub_pd(u, fu), rv = _mm256_sub_pd(v, fv);
    // Well inside a cell of the frame, the usual case.
    const __m256d clear_u = _mm256_and_pd(_mm256_cmp_pd(ru, near, _CMP_GT_OQ), _mm256_cmp_pd(ru, far, _CMP_LT_OQ));
    const __m256d clear_v = _mm256_and_pd(_mm256_cmp_pd(rv, near, _CMP_GT_OQ), _mm256_cmp_pd(rv, far, _CMP_LT_OQ));
    const __m256d inside =
        _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(fu, zero, _CMP_GE_OQ), _mm256_cmp_pd(fu, w, _CMP_LT_OQ)),
                      _mm256_and_pd(_mm256_cmp_pd(fv, zero, _CMP_GE_OQ), _mm256_cmp_pd(fv, h, _CMP_LT_OQ)));
    const __m256d cell = _mm256_add_pd(_mm256_mul_pd(_mm256_and_pd(fv, inside), w), _mm256_and_pd(fu, inside));
    alignas(16) std::int32_t cells[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(cells), _mm256_cvttpd_epi32(cell));
    const int clear = _mm256_movemask_pd(_mm256_and_pd(_mm256_and_pd(clear_u, clear_v), inside));
    // No zero byte among the four colours: every slot holds a point.
    const bool full = ((colours - 0x01010101u) & ~colours & 0x80808080u) == 0;
    if (clear == 0xf && full) {
      put_all(k, cells);
      continue;
    }
    // Otherwise a point a cell or more beyond the frame is gone, and one
    // near an edge of a cell is binned by CellOf itself.
    const __m256d out_u = _mm256_or_pd(_mm256_cmp_pd(u, _mm256_sub_pd(zero, one), _CMP_LT_OQ),
                                       _mm256_cmp_pd(u, _mm256_add_pd(w, one), _CMP_GT_OQ));
    const __m256d out_v = _mm256_or_pd(_mm256_cmp_pd(v, _mm256_sub_pd(zero, one), _CMP_LT_OQ),
                                       _mm256_cmp_pd(v, _mm256_add_pd(h, one), _CMP_GT_OQ));
    const int gone = _mm256_movemask_pd(_mm256_or_pd(out_u, out_v)) & ~clear;
    for (int l = 0; l < 4; ++l) {
      if (batch.colour[k + l] == 0) continue;
      if ((clear >> l) & 1) {
        put(k + l, std::int64_t(cells[l]));
      } else if ((gone >> l) & 1) {
        gone_point();
      } else {
        put(k + l, frame.CellOf(batch.x[k + l], batch.y[k + l]));
      }
    }
  }
  for (; k < batch.size; ++k) {
    if (batch.colour[k] != 0) put(k, frame.CellOf(batch.x[k], batch.y[k]));
  }
}

}  // namespace

// Four points at a time in double precision, through BinVector.
__attribute__((target("avx2"))) void RenderAccumulator::Writer::TakeVector(const PointBatch& batch) {
  if (direct_) {
    TakeDirect(batch);
    return;
  }
  BinVector(
      frame_, batch, [this, &batch](int k, std::int64_t cell) { Add(cell, Key(batch)[k], std::size_t(k) % kWays); },
      [this, &batch](int k, const std::int32_t* cells) {
        for (int l = 0; l < 4; ++l) Add(cells[l], Key(batch)[k + l], std::size_t(l));
      },
      [this] { ++outside_; });
}

// A sole writer bins a batch and asks for its cells from memory, then adds
// the batch before it, whose cells have had a whole batch of the chains'
// work to arrive: the adds rarely wait on a miss.
__attribute__((target("avx2"))) void RenderAccumulator::Writer::TakeDirect(const PointBatch& batch) {
  Cell* const cells = acc_.cells_.get();
  Pending& next = pending_[1 - current_];
  next.size = 0;
  auto keep = [&](std::int64_t cell, std::uint8_t colour) {
    __builtin_prefetch(cells + cell, 1);
    next.cells[next.size] = std::uint32_t(cell);
    next.colours[next.size++] = colour;
  };
  BinVector(
      frame_, batch,
      [&](int k, std::int64_t cell) {
        if (cell < 0) {
          ++outside_;
        } else {
          keep(cell, Key(batch)[k]);
        }
      },
      [&](int k, const std::int32_t* to) {
        for (int l = 0; l < 4; ++l) keep(to[l], Key(batch)[k + l]);
      },
      [this] { ++outside_; });
  AddPending();
  current_ = 1 - current_;
}

// The adds of the batch binned last, four at a time with one look at
// whether any of them wrapped a word (two of them may hit the same cell:
// each add is done in turn).
__attribute__((target("avx2"))) void RenderAccumulator::Writer::AddPending() {
  Pending& p = pending_[current_];
  Cell* const cells = acc_.cells_.get();
  int k = 0;
  for (; k + 4 <= p.size; k += 4) {
    __m128i wrapped[4];
    for (int l = 0; l < 4; ++l) {
      wrapped[l] = AddWrapping(cells + p.cells[k + l], LoadWords(addends_[p.colours[k + l]].words));
    }
    const __m128i any = _mm_or_si128(_mm_or_si128(wrapped[0], wrapped[1]), _mm_or_si128(wrapped[2], wrapped[3]));
    if (WordsOf(any) != 0) {
      for (int l = 0; l < 4; ++l) {
        if (const int words = WordsOf(wrapped[l]); words != 0) acc_.AddCarries(p.cells[k + l], words);
      }
    }
  }
  for (; k < p.size; ++k) AddToCell(p.cells[k], p.colours[k]);
  p.size = 0;
}
#else
// Without the vector binning nothing is ever left pending.
void RenderAccumulator::Writer::AddPending() {}
#endif

void RenderAccumulator::Writer::Flush() {
  if (direct_) {
    AddPending();
    return;
  }
  for (std::size_t buffer = 0; buffer < fill_.size(); ++buffer) {
    if (fill_[buffer] != 0) FlushBuffer(buffer);
  }
}

void RenderAccumulator::Writer::FlushBuffer(std::size_t buffer) {
  const std::size_t band = buffer / kWays;
  const std::uint32_t* e = &entries_[buffer * capacity_];
  const std::uint32_t n = fill_[buffer];
  const std::size_t base = band << shift_;
  Cell* const cells = acc_.cells_.get() + base;
  const std::lock_guard<std::mutex> hold(acc_.band_locks_[band]);
  constexpr std::uint32_t kAhead = 64;
  for (std::uint32_t k = 0; k < std::min(n, kAhead); ++k) __builtin_prefetch(cells + (e[k] >> 8), 1);
  for (std::uint32_t k = 0; k < n; ++k) {
    if (k + kAhead < n) __builtin_prefetch(cells + (e[k + kAhead] >> 8), 1);
    const std::uint32_t offset = e[k] >> 8;
    const int words = AddToWords(cells + offset, addends_[e[k] & 0xff].words);
    if (words != 0) acc_.AddCarries(base + offset, words);
  }
  fill_[buffer] = 0;
}

void RenderAccumulator::Writer::AddToCell(std::size_t index, std::uint32_t colour) {
  const int words = AddToWords(acc_.cells_.get() + index, addends_[colour].words);
  if (words != 0) acc_.AddCarries(index, words);
}

}  // namespace ifs
