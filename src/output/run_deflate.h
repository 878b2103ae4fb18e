#pragma once
// A zlib stream (RFC 1950 and 1951) of the bytes given, made as zlib's
// run-length strategy makes one: each byte is a literal or part of a
// repeat of the byte before it (a match at distance 1, 3 to 258 bytes
// long), in blocks of Huffman codes of their own. Made for the search's
// screens (a dark ground, long runs of one colour), which it encodes
// several times quicker than zlib does and to about the same size: the
// bytes are compared with the ones before them 32 at a time, and each
// run's share of the checksum is worked out at once.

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
  // The run of pending_ bytes of last_ taken as symbols.
  void EndRun();
  // A block written once its symbols are all there, the few past it kept
  // for the next.
  void CarryBlock();
  // The first `symbols` symbols as a block.
  void WriteBlock(bool last, std::size_t symbols);

  std::uint8_t last_ = 0;      // the last byte added
  std::uint64_t pending_ = 0;  // the bytes of its run not yet taken as symbols
  // A literal b is b, a repeat of length n is 256 + n; count_ of them
  // so far in the block.
  std::vector<std::uint16_t> symbols_;
  std::size_t count_ = 0;
  void ReduceAdler();
  std::uint64_t adler_a_ = 1;  // the checksum's sums, not yet taken modulo its base
  std::uint64_t adler_b_ = 0;
  std::uint64_t unreduced_ = 0;  // bytes added to them since they were
  std::vector<std::uint8_t> out_;
  std::uint64_t bits_ = 0;
  unsigned bit_count_ = 0;  // fewer than 32 between blocks
};

}  // namespace ifs
