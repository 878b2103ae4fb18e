#pragma once
// Which searches this process runs: J searches (--jobs) of one seeded run,
// which may be one part of N (--shard I/N). The whole run has N x J
// searches on the streams 0 .. N x J - 1 of the seed; this part runs the
// streams I x J .. I x J + J - 1. With --count C each part makes C finds,
// the whole run N x C, shared out among the searches in advance, so a
// counted run finds the same attractors however it is scheduled, and the
// parts of a run add up to the run made at once: shards 0..N-1 with --count
// C --jobs J are --jobs N x J --count N x C.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plan/shard.h"

namespace ifs {

// The most streams one run may have (stream k is the seed's generator
// jumped k times).
constexpr std::uint64_t kMaxStreams = std::uint64_t{1} << 20;

// The share of `count` finds that search `index` of `searches` makes. With
// g = gcd(count, searches), the searches fall into g equal blocks of
// searches / g, and within each block the first (count mod searches) / g
// make one find more than the others (count / searches). When count and
// searches have no common factor, that is simply the first count mod
// searches; and a block of the run is exactly the run's share of a part.
std::uint64_t Quota(std::uint64_t count, std::uint64_t index, std::uint64_t searches);

struct PlannedSearch {
  unsigned job = 0;                    // its place in this process
  unsigned stream = 0;                 // its random stream of the seed
  std::optional<std::uint64_t> quota;  // finds it makes, when the run is counted
  friend bool operator==(const PlannedSearch&, const PlannedSearch&) = default;
};

// This part's searches, those with nothing to find left out.
std::vector<PlannedSearch> PlanSearches(std::optional<std::uint64_t> count, unsigned jobs, const Shard& shard);

}  // namespace ifs
