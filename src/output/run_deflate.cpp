#include "output/run_deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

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
constexpr std::uint16_t kRepeatFlag = 0x8000;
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

// Where the bytes from `p` on stop being `byte`.
const std::uint8_t* SameUntil(const std::uint8_t* p, const std::uint8_t* end, std::uint8_t byte) {
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint64_t all = 0x0101010101010101ull * byte;
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if (const std::uint64_t differ = word ^ all; differ != 0) return p + (std::countr_zero(differ) >> 3);
      p += 8;
    }
  }
  while (p < end && *p == byte) ++p;
  return p;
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

RunDeflate::RunDeflate() {
  symbols_.reserve(kBlockSymbols);
  // Deflate with a 32 KiB window, the fastest level, no dictionary.
  out_ = {0x78, 0x01};
}

void RunDeflate::Add(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* const end = p + bytes.size();
  while (p < end) {
    if (int(*p) == last_) {
      const std::uint8_t* q = SameUntil(p, end, *p);
      const std::uint64_t n = std::uint64_t(q - p);
      if (n > kAdlerRun || unreduced_ > kAdlerUnreduced) ReduceAdler();
      // n more bytes of the last: a grows by n x byte, b by n x a and by
      // byte x (1 + 2 + ... + n), both well short of overflowing (below).
      if (n > kAdlerRun) {
        const std::uint64_t m = n % kAdlerBase;
        adler_b_ = (adler_b_ + m * adler_a_ + std::uint64_t(last_) * ((n * (n + 1) / 2) % kAdlerBase)) % kAdlerBase;
        adler_a_ = (adler_a_ + m * std::uint64_t(last_)) % kAdlerBase;
      } else {
        adler_b_ += n * adler_a_ + std::uint64_t(last_) * (n * (n + 1) / 2);
        adler_a_ += n * std::uint64_t(last_);
        unreduced_ += n;
      }
      run_ += n;
      while (run_ >= kLongestRepeat) {
        Repeat(kLongestRepeat);
        run_ -= kLongestRepeat;
      }
      p = q;
    } else {
      if (run_ > 0) EndRun();
      if (unreduced_ > kAdlerUnreduced) ReduceAdler();
      const std::uint8_t byte = *p++;
      adler_a_ += byte;
      adler_b_ += adler_a_;
      ++unreduced_;
      Literal(byte);
      last_ = byte;
    }
  }
}

void RunDeflate::ReduceAdler() {
  adler_a_ %= kAdlerBase;
  adler_b_ %= kAdlerBase;
  unreduced_ = 0;
}

std::vector<std::uint8_t> RunDeflate::Finish() {
  EndRun();
  WriteBlock(true);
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

void RunDeflate::Literal(std::uint8_t byte) {
  symbols_.push_back(byte);
  if (symbols_.size() == kBlockSymbols) WriteBlock(false);
}

void RunDeflate::Repeat(std::uint32_t length) {
  symbols_.push_back(std::uint16_t(kRepeatFlag | length));
  if (symbols_.size() == kBlockSymbols) WriteBlock(false);
}

void RunDeflate::EndRun() {
  if (run_ >= 3) {
    Repeat(std::uint32_t(run_));
  } else {
    for (std::uint64_t k = 0; k < run_; ++k) Literal(std::uint8_t(last_));
  }
  run_ = 0;
}

void RunDeflate::WriteBlock(bool last) {
  std::array<std::uint32_t, kLiteralCodes> frequencies{};
  for (const std::uint16_t s : symbols_) {
    ++frequencies[(s & kRepeatFlag) != 0 ? 257 + kLengthSlot[s & 0x1ff] : s];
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
  out_.resize(used + 300 + 3 * symbols_.size() + 8);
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
  for (const std::uint16_t s : symbols_) {
    if ((s & kRepeatFlag) == 0) {
      sink.Put(codes[s], lengths[s]);
      continue;
    }
    const std::uint32_t length = s & 0x1ff;
    const std::size_t slot = kLengthSlot[length];
    const unsigned code_bits = lengths[257 + slot];
    const unsigned extra_bits = kLengthExtra[slot];
    sink.Put(
        codes[257 + slot] | ((length - kLengthBase[slot]) << code_bits) | (kDistanceOne << (code_bits + extra_bits)),
        code_bits + extra_bits + 1);
  }
  sink.Put(codes[kEndOfBlock], lengths[kEndOfBlock]);
  out_.resize(std::size_t(sink.at - out_.data()));
  bits_ = sink.bits;
  bit_count_ = sink.count;
  symbols_.clear();
}

}  // namespace ifs
