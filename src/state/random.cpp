#include "state/random.h"

namespace ifs {

void Random::Seed(std::uint64_t seed) {
  // splitmix64 spreads any seed, 0 included, over the whole state.
  std::uint64_t z = seed;
  for (auto& word : s_) {
    z += 0x9e3779b97f4a7c15ULL;
    std::uint64_t v = z;
    v = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9ULL;
    v = (v ^ (v >> 27)) * 0x94d049bb133111ebULL;
    word = v ^ (v >> 31);
  }
}

void Random::Jump() {
  static constexpr std::uint64_t kJump[] = {0x180ec6d33cfd0abaULL, 0xd5a61266f0c9392cULL, 0xa9582618e03fc9aaULL,
                                            0x39abdc4529b1661cULL};
  std::array<std::uint64_t, 4> acc{};
  for (std::uint64_t word : kJump) {
    for (int b = 0; b < 64; ++b) {
      if (word & (std::uint64_t{1} << b)) {
        for (int k = 0; k < 4; ++k) acc[k] ^= s_[k];
      }
      NextBits();
    }
  }
  s_ = acc;
}

Random Random::ForStream(std::uint64_t seed, unsigned stream) {
  Random r(seed);
  for (unsigned k = 0; k < stream; ++k) r.Jump();
  return r;
}

}  // namespace ifs
