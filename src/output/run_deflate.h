#pragma once
// A zlib stream (RFC 1950 and 1951) of the bytes given, made as zlib's
// run-length strategy makes one: each byte is a literal or part of a
// repeat of the byte before it (a match at distance 1, 3 to 258 bytes
// long), in blocks of Huffman codes of their own. Made for the search's
// screens (a dark ground, long runs of one colour), which it encodes
// several times quicker than zlib does and to about the same size: a run
// is passed over eight bytes at a time, and its share of the checksum is
// worked out at once.

#include <cstdint>
#include <span>
#include <vector>

namespace ifs {

class RunDeflate {
 public:
  // The most symbols (literals and repeats) of one block.
  static constexpr std::size_t kBlockSymbols = std::size_t(1) << 15;

  RunDeflate();
  // More of the data.
  void Add(std::span<const std::uint8_t> bytes);
  // The stream of all the data added; the encoder is then spent.
  std::vector<std::uint8_t> Finish();

 private:
  void Literal(std::uint8_t byte);
  void Repeat(std::uint32_t length);
  // The repeats of the last literal not yet taken as symbols.
  void EndRun();
  void WriteBlock(bool last);

  int last_ = -1;          // the last byte added, -1 before the first
  std::uint64_t run_ = 0;  // its repeats not yet taken (fewer than 258)
  // A literal b is b, a repeat of length n is 0x8000 | n.
  std::vector<std::uint16_t> symbols_;
  void ReduceAdler();
  std::uint64_t adler_a_ = 1;  // the checksum's sums, not yet taken modulo its base
  std::uint64_t adler_b_ = 0;
  std::uint64_t unreduced_ = 0;  // bytes added to them since they were
  std::vector<std::uint8_t> out_;
  std::uint64_t bits_ = 0;
  unsigned bit_count_ = 0;  // fewer than 32 between blocks
};

}  // namespace ifs
