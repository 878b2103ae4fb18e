#pragma once
// Uniform random numbers for the search: xoshiro256** seeded through
// splitmix64. Uniform() returns doubles in [0, 1) built from 53 random bits,
// so 0 can occur and 1 never does.

#include <array>
#include <cstdint>

namespace ifs {

class Random {
 public:
  explicit Random(std::uint64_t seed = 0) { Seed(seed); }

  // Restarts the generator; the same seed always gives the same sequence.
  void Seed(std::uint64_t seed);

  // Advances by 2^128 draws: streams a jump apart never overlap in practice.
  void Jump();

  // The generator for stream `stream` of a seed: stream 0 is Random(seed),
  // stream k is that generator jumped k times.
  static Random ForStream(std::uint64_t seed, unsigned stream);

  std::uint64_t NextBits() {
    const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
  }

  // A uniform real in [0, 1): the top 53 bits of a draw times 2^-53.
  double Uniform() { return double(NextBits() >> 11) * 0x1.0p-53; }

 private:
  static std::uint64_t Rotl(std::uint64_t v, int k) { return (v << k) | (v >> (64 - k)); }
  std::array<std::uint64_t, 4> s_{};
};

}  // namespace ifs
