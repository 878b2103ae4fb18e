// The run-length zlib stream inflated by zlib itself: every byte back, on
// runs of every length about the longest repeat, one run longer than the
// checksum's sums are left unreduced for, bytes without runs over many
// blocks, and frequencies whose Huffman tree is deeper than deflate's 15
// bits; the same stream whether the bytes come at once or piece by piece.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "output/run_deflate.h"

namespace ifs {
namespace {

std::vector<std::uint8_t> Deflated(const std::vector<std::uint8_t>& bytes, std::size_t piece) {
  RunDeflate deflate;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    deflate.Add({bytes.data() + at, std::min(piece, bytes.size() - at)});
  }
  return deflate.Finish();
}

// zlib's inflate of the whole stream (with its checksum checked), or why not.
bool Inflated(const std::vector<std::uint8_t>& stream, std::size_t size, std::vector<std::uint8_t>& out,
              std::string& why) {
  out.assign(size + 16, 0);
  uLongf n = out.size();
  const int rc = uncompress(out.data(), &n, stream.data(), stream.size());
  if (rc != Z_OK) {
    why = "inflate: " + std::to_string(rc);
    return false;
  }
  out.resize(n);
  return true;
}

std::vector<std::uint8_t> Runs(const std::vector<std::size_t>& lengths) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t value = 0;
  for (const std::size_t n : lengths) {
    bytes.insert(bytes.end(), n, value);
    value = std::uint8_t(value * 7 + 13);  // never twice the same in a row
  }
  return bytes;
}

std::vector<std::uint8_t> Noise(std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(n);
  for (std::uint8_t& b : bytes) b = std::uint8_t(random());
  return bytes;
}

// Byte k Fibonacci(k + 1) times, interleaved: a Huffman tree of these
// frequencies is 20 deep.
std::vector<std::uint8_t> Skewed() {
  std::vector<std::size_t> count = {1, 1};
  while (count.size() < 21) count.push_back(count[count.size() - 1] + count[count.size() - 2]);
  std::vector<std::uint8_t> bytes;
  for (std::size_t round = 0; round < count.back(); ++round) {
    for (std::size_t k = 0; k < count.size(); ++k) {
      if (round < count[k]) bytes.push_back(std::uint8_t(k));
    }
  }
  return bytes;
}

TEST(RunDeflateTest, ZlibInflatesEveryByteBack) {
  std::vector<std::size_t> every;
  for (std::size_t n = 1; n <= 600; ++n) every.push_back(n);
  std::vector<std::uint8_t> screen_like(800 * 600 + 600, 0);
  for (std::size_t k = 0; k < screen_like.size(); k += 37) screen_like[k] = std::uint8_t(k % 251);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"nothing", {}},
      {"one byte", {42}},
      {"a byte twice", {5, 5}},
      {"a byte three times (the shortest repeat)", {5, 5, 5}},
      {"runs of 1 to 600 bytes", Runs(every)},
      {"the longest repeat, and one past it", Runs({258, 259, 516, 517, 1, 258})},
      {"one run of 3 MB", Runs({1, 3 << 20})},
      {"no runs, over many blocks", Noise(5 * RunDeflate::kBlockSymbols + 11, 1)},
      {"frequencies of a tree too deep", Skewed()},
      {"sparse dots on a dark ground", screen_like},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> stream = Deflated(c.bytes, c.bytes.size() + 1);
    std::vector<std::uint8_t> back;
    std::string why;
    ASSERT_TRUE(Inflated(stream, c.bytes.size(), back, why)) << c.name << ": " << why;
    EXPECT_EQ(back, c.bytes) << c.name;
    for (const std::size_t piece : {1, 7, 801})
      EXPECT_EQ(Deflated(c.bytes, piece), stream) << c.name << " by " << piece;
  }
}

TEST(RunDeflateTest, RunsCompress) {
  // A dark screen with a few dots: a few bytes for each dot and each row.
  std::vector<std::uint8_t> bytes(801 * 600, 0);
  for (std::size_t k = 0; k < bytes.size(); k += 997) bytes[k] = 200;
  const std::vector<std::uint8_t> stream = Deflated(bytes, 801);
  EXPECT_LT(stream.size(), 2000u);
  std::vector<std::uint8_t> back;
  std::string why;
  ASSERT_TRUE(Inflated(stream, bytes.size(), back, why)) << why;
  EXPECT_EQ(back, bytes);
}

}  // namespace
}  // namespace ifs
