#include "output/run_deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ifs {
namespace {

constexpr std::uint32_t kAdlerBase = 65521;
// The checksum's sums are taken modulo its base only now and then: with at
// most kAdlerUnreduced bytes added since, and a run of at most kAdlerRun
// more, a is below 2^16 + 255 x 2^17 < 2^25 and b below 2^16 + 2^17 x 2^25
// < 2^43, far from 2^64. A longer run is added modulo the base at once.
constexpr std::uint64_t kAdlerUnreduced = std::uint64_t(1) << 16;
constexpr std::uint64_t kAdlerRun = std::uint64_t(1) << 16;
constexpr std::uint32_t kLongestRepeat = 258;
constexpr std::uint16_t kRepeatBase = 256;  // a repeat of length n is the symbol 256 + n
constexpr std::size_t kSymbols = kRepeatBase + kLongestRepeat + 1;
constexpr std::size_t kLiteralCodes = 286;  // 0-255 bytes, 256 the block's end, 257-285 lengths
constexpr unsigned kEndOfBlock = 256;
constexpr unsigned kLongestCode = 15;
constexpr unsigned kLongestLengthCode = 7;

// The lengths each length code stands for (RFC 1951, 3.2.5): from its
// base, with its extra bits.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// The length code (less 257) of each length 3 to 258.
constexpr std::array<std::uint8_t, kLongestRepeat + 1> LengthSlots() {
  std::array<std::uint8_t, kLongestRepeat + 1> slots{};
  std::size_t slot = 0;
  for (std::uint32_t length = 3; length <= kLongestRepeat; ++length) {
    while (slot + 1 < kLengthBase.size() && kLengthBase[slot + 1] <= length) ++slot;
    slots[length] = std::uint8_t(slot);
  }
  return slots;
}
constexpr std::array<std::uint8_t, kLongestRepeat + 1> kLengthSlot = LengthSlots();

// The order the code lengths' own code lengths are sent in.
constexpr std::array<std::uint8_t, 19> kLengthCodeOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

// Huffman code lengths of at most `limit` bits for symbols of these
// frequencies (0: not used). At least two symbols get a code, so that the
// code is complete even when one symbol alone is used. A tree too deep is
// made again from frequencies halved (none falling to 0), which flattens
// it, until it fits.
void CodeLengths(const std::uint32_t* frequencies, std::size_t n, unsigned limit, std::uint8_t* lengths) {
  std::vector<std::uint32_t> f(frequencies, frequencies + n);
  std::vector<std::uint32_t> used;
  for (std::uint32_t k = 0; k < n; ++k) {
    if (f[k] > 0) used.push_back(k);
  }
  while (used.size() < 2) {
    const std::uint32_t other = used.empty() || used[0] != 0 ? 0 : 1;
    f[other] = 1;
    used.push_back(other);
  }
  std::fill(lengths, lengths + n, std::uint8_t(0));
  const std::size_t m = used.size();
  std::vector<std::uint64_t> weight(2 * m - 1);
  std::vector<std::uint32_t> parent(2 * m - 1);
  std::vector<std::uint8_t> depth(2 * m - 1);
  for (;;) {
    std::sort(used.begin(), used.end(),
              [&f](std::uint32_t a, std::uint32_t b) { return f[a] != f[b] ? f[a] < f[b] : a < b; });
    // The leaves in order of weight, then the inner nodes as they are made
    // (in order of weight too): the two lightest are always at the fronts.
    for (std::size_t k = 0; k < m; ++k) weight[k] = f[used[k]];
    std::size_t leaf = 0, inner = m, next = m;
    auto lightest = [&] { return leaf < m && (inner == next || weight[leaf] <= weight[inner]) ? leaf++ : inner++; };
    for (; next < 2 * m - 1; ++next) {
      const std::size_t a = lightest();
      const std::size_t b = lightest();
      weight[next] = weight[a] + weight[b];
      parent[a] = parent[b] = std::uint32_t(next);
    }
    depth[2 * m - 2] = 0;
    unsigned deepest = 0;
    for (std::size_t k = 2 * m - 2; k-- > 0;) {
      depth[k] = std::uint8_t(std::min(255, depth[parent[k]] + 1));
      if (k < m) deepest = std::max<unsigned>(deepest, depth[k]);
    }
    if (deepest <= limit) {
      for (std::size_t k = 0; k < m; ++k) lengths[used[k]] = depth[k];
      return;
    }
    for (const std::uint32_t k : used) f[k] = (f[k] >> 1) | 1;
  }
}

// The canonical codes of these lengths (RFC 1951, 3.2.2), bit-reversed to
// be sent from their first bit on.
void CanonicalCodes(const std::uint8_t* lengths, std::size_t n, std::uint16_t* codes) {
  std::array<std::uint32_t, kLongestCode + 1> count{};
  for (std::size_t k = 0; k < n; ++k) ++count[lengths[k]];
  count[0] = 0;
  std::array<std::uint32_t, kLongestCode + 1> next{};
  std::uint32_t code = 0;
  for (unsigned bits = 1; bits <= kLongestCode; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  for (std::size_t k = 0; k < n; ++k) {
    const unsigned length = lengths[k];
    codes[k] = 0;
    if (length == 0) continue;
    const std::uint32_t c = next[length]++;
    std::uint32_t reversed = 0;
    for (unsigned b = 0; b < length; ++b) reversed |= ((c >> b) & 1u) << (length - 1 - b);
    codes[k] = std::uint16_t(reversed);
  }
}

// Bit k set where p[k] differs from p[k - 1], for k = 0 to 31.
std::uint32_t ChangesOf32(const std::uint8_t* p) {
#if defined(__SSE2__)
  const auto same = [p](int at) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at - 1));
    return std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(here, before)));
  };
  return ~(same(0) | same(16) << 16);
#else
  std::uint32_t changes = 0;
  for (int k = 0; k < 32; ++k) changes |= std::uint32_t(p[k] != p[k - 1]) << k;
  return changes;
#endif
}

// Bits into bytes from the first bit on, into room made beforehand.
struct BitSink {
  std::uint8_t* at;
  std::uint64_t bits;
  unsigned count;  // fewer than 32 between calls
  void Put(std::uint32_t value, unsigned n) {
    bits |= std::uint64_t(value) << count;
    count += n;
    if (count >= 32) {
      at[0] = std::uint8_t(bits);
      at[1] = std::uint8_t(bits >> 8);
      at[2] = std::uint8_t(bits >> 16);
      at[3] = std::uint8_t(bits >> 24);
      at += 4;
      bits >>= 32;
      count -= 32;
    }
  }
};

}  // namespace

RunDeflate::RunDeflate() : symbols_(kBlockSymbols + 2) {
  // Deflate with a 32 KiB window, the fastest level, no dictionary.
  out_ = {0x78, 0x01};
}

void RunDeflate::Add(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* const end = p + bytes.size();
  if (p == end) return;
  // The first byte against the last one before it; from then on each
  // against the one before it in `bytes`, many at a time.
  if (pending_ > 0 && *p == last_) {
    ++pending_;
  } else {
    if (pending_ > 0) EndRun();
    last_ = *p;
    pending_ = 1;
  }
  ++p;
  const std::uint8_t* counted = p;  // the bytes before it are in pending_ or gone
  auto change = [&](const std::uint8_t* q) {
    pending_ += std::uint64_t(q - counted);
    EndRun();
    last_ = *q;
    pending_ = 1;
    counted = q + 1;
  };
  for (; end - p >= 32; p += 32) {
    // Bit k: byte k differs from the one before it.
    for (std::uint32_t changes = ChangesOf32(p); changes != 0; changes &= changes - 1) {
      change(p + std::countr_zero(changes));
    }
  }
  for (; p < end; ++p) {
    if (*p != p[-1]) change(p);
  }
  pending_ += std::uint64_t(end - counted);
}

void RunDeflate::ReduceAdler() {
  adler_a_ %= kAdlerBase;
  adler_b_ %= kAdlerBase;
  unreduced_ = 0;
}

std::vector<std::uint8_t> RunDeflate::Finish() {
  if (pending_ > 0) EndRun();
  WriteBlock(true, count_);
  count_ = 0;
  while (bit_count_ > 0) {
    out_.push_back(std::uint8_t(bits_));
    bits_ >>= 8;
    bit_count_ = bit_count_ > 8 ? bit_count_ - 8 : 0;
  }
  ReduceAdler();
  for (const std::uint64_t half : {adler_b_, adler_a_}) {
    out_.push_back(std::uint8_t(half >> 8));
    out_.push_back(std::uint8_t(half));
  }
  return std::move(out_);
}

void RunDeflate::EndRun() {
  const std::uint64_t n = pending_;
  const std::uint64_t byte = std::uint64_t(last_);
  pending_ = 0;
  // n bytes of one value: a grows by n x byte, b by n x a and by byte x
  // (1 + 2 + ... + n), both well short of overflowing (above).
  if (n > kAdlerRun || unreduced_ > kAdlerUnreduced) ReduceAdler();
  if (n > kAdlerRun) {
    const std::uint64_t m = n % kAdlerBase;
    adler_b_ = (adler_b_ + m * adler_a_ + byte * ((n * (n + 1) / 2) % kAdlerBase)) % kAdlerBase;
    adler_a_ = (adler_a_ + m * byte) % kAdlerBase;
  } else {
    adler_b_ += n * adler_a_ + byte * (n * (n + 1) / 2);
    adler_a_ += n * byte;
    unreduced_ += n;
  }
  // Its first byte, repeats of the longest length while they last, then
  // one repeat of the rest, or as many literals when it is too short
  // (both written, the one kept counted: no branch to guess wrong).
  symbols_[count_++] = std::uint16_t(byte);
  std::uint64_t rest = n - 1;
  for (; rest >= kLongestRepeat; rest -= kLongestRepeat) {
    CarryBlock();
    symbols_[count_++] = std::uint16_t(kRepeatBase + kLongestRepeat);
  }
  CarryBlock();
  const bool repeat = rest >= 3;
  symbols_[count_] = repeat ? std::uint16_t(kRepeatBase + rest) : std::uint16_t(byte);
  symbols_[count_ + 1] = std::uint16_t(byte);
  count_ += repeat ? 1 : std::size_t(rest);
  CarryBlock();
}

void RunDeflate::CarryBlock() {
  if (count_ < kBlockSymbols) return;
  WriteBlock(false, kBlockSymbols);
  std::copy(symbols_.begin() + std::ptrdiff_t(kBlockSymbols), symbols_.begin() + std::ptrdiff_t(count_),
            symbols_.begin());
  count_ -= kBlockSymbols;
}

void RunDeflate::WriteBlock(bool last, std::size_t symbols) {
  const std::span<const std::uint16_t> block(symbols_.data(), symbols);
  std::array<std::uint32_t, kSymbols> tally{};
  for (const std::uint16_t s : block) ++tally[s];
  std::array<std::uint32_t, kLiteralCodes> frequencies{};
  std::copy(tally.begin(), tally.begin() + 256, frequencies.begin());
  for (std::uint32_t length = 3; length <= kLongestRepeat; ++length) {
    frequencies[257 + kLengthSlot[length]] += tally[kRepeatBase + length];
  }
  frequencies[kEndOfBlock] = 1;
  std::array<std::uint8_t, kLiteralCodes> lengths{};
  CodeLengths(frequencies.data(), kLiteralCodes, kLongestCode, lengths.data());
  std::array<std::uint16_t, kLiteralCodes> codes{};
  CanonicalCodes(lengths.data(), kLiteralCodes, codes.data());
  std::size_t literal_codes = kLiteralCodes;
  while (literal_codes > 257 && lengths[literal_codes - 1] == 0) --literal_codes;
  // Distance 1 alone is used: codes 0 and 1, of one bit each, keep the
  // distances' code complete.
  constexpr std::size_t kDistanceCodes = 2;
  constexpr std::uint32_t kDistanceOne = 0;

  // The code lengths in a row, their runs taken as the code lengths' own
  // symbols 16 (the last length again 3-6 times), 17 (3-10 zeros) and 18
  // (11-138 zeros).
  std::vector<std::uint8_t> all(lengths.begin(), lengths.begin() + std::ptrdiff_t(literal_codes));
  all.insert(all.end(), kDistanceCodes, 1);
  struct LengthSymbol {
    std::uint8_t symbol, extra;
  };
  std::vector<LengthSymbol> sent;
  for (std::size_t k = 0; k < all.size();) {
    const std::uint8_t length = all[k];
    std::size_t run = 1;
    while (k + run < all.size() && all[k + run] == length) ++run;
    k += run;
    if (length == 0) {
      for (; run >= 11; run -= std::min<std::size_t>(run, 138)) {
        sent.push_back({18, std::uint8_t(std::min<std::size_t>(run, 138) - 11)});
      }
      if (run >= 3) {
        sent.push_back({17, std::uint8_t(run - 3)});
        run = 0;
      }
    } else {
      sent.push_back({length, 0});
      --run;
      for (; run >= 3; run -= std::min<std::size_t>(run, 6))
        sent.push_back({16, std::uint8_t(std::min<std::size_t>(run, 6) - 3)});
    }
    for (; run > 0; --run) sent.push_back({length, 0});
  }
  std::array<std::uint32_t, 19> length_frequencies{};
  for (const LengthSymbol& s : sent) ++length_frequencies[s.symbol];
  std::array<std::uint8_t, 19> length_lengths{};
  CodeLengths(length_frequencies.data(), 19, kLongestLengthCode, length_lengths.data());
  std::array<std::uint16_t, 19> length_codes{};
  CanonicalCodes(length_lengths.data(), 19, length_codes.data());
  std::size_t length_count = 19;
  while (length_count > 4 && length_lengths[kLengthCodeOrder[length_count - 1]] == 0) --length_count;

  // Room for the header (at most 17 + 19 x 3 + 288 x 7 bits) and for 21
  // bits a symbol.
  const std::size_t used = out_.size();
  out_.resize(used + 300 + 3 * block.size() + 8);
  BitSink sink{out_.data() + used, bits_, bit_count_};
  sink.Put(last ? 1 : 0, 1);
  sink.Put(2, 2);  // Huffman codes of its own
  sink.Put(std::uint32_t(literal_codes - 257), 5);
  sink.Put(std::uint32_t(kDistanceCodes - 1), 5);
  sink.Put(std::uint32_t(length_count - 4), 4);
  for (std::size_t k = 0; k < length_count; ++k) sink.Put(length_lengths[kLengthCodeOrder[k]], 3);
  for (const LengthSymbol& s : sent) {
    sink.Put(length_codes[s.symbol], length_lengths[s.symbol]);
    if (s.symbol == 16) sink.Put(s.extra, 2);
    if (s.symbol == 17) sink.Put(s.extra, 3);
    if (s.symbol == 18) sink.Put(s.extra, 7);
  }
  // Each symbol's bits, a repeat's length code, extra bits and distance
  // code together: one lookup and one put a symbol.
  struct Bits {
    std::uint32_t bits;
    std::uint32_t count;
  };
  std::array<Bits, kSymbols> sent_as{};
  for (std::size_t k = 0; k < 256; ++k) sent_as[k] = {codes[k], lengths[k]};
  for (std::uint32_t length = 3; length <= kLongestRepeat; ++length) {
    const std::size_t slot = kLengthSlot[length];
    const unsigned code_bits = lengths[257 + slot];
    const unsigned extra_bits = kLengthExtra[slot];
    sent_as[kRepeatBase + length] = {
        codes[257 + slot] | ((length - kLengthBase[slot]) << code_bits) | (kDistanceOne << (code_bits + extra_bits)),
        code_bits + extra_bits + 1};
  }
  for (const std::uint16_t s : block) sink.Put(sent_as[s].bits, sent_as[s].count);
  sink.Put(codes[kEndOfBlock], lengths[kEndOfBlock]);
  out_.resize(std::size_t(sink.at - out_.data()));
  bits_ = sink.bits;
  bit_count_ = sink.count;
}

}  // namespace ifs
