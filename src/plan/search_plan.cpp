#include "plan/search_plan.h"

#include <numeric>

namespace ifs {

std::uint64_t Quota(std::uint64_t count, std::uint64_t index, std::uint64_t searches) {
  const std::uint64_t g = std::gcd(count, searches);
  const std::uint64_t block = searches / g;
  const std::uint64_t extra = (count % searches) / g;
  return count / searches + (index % block < extra ? 1 : 0);
}

std::vector<PlannedSearch> PlanSearches(std::optional<std::uint64_t> count, unsigned jobs, const Shard& shard) {
  const std::uint64_t searches = std::uint64_t(jobs) * shard.parts;
  std::vector<PlannedSearch> plan;
  for (unsigned k = 0; k < jobs; ++k) {
    PlannedSearch p;
    p.job = k;
    p.stream = unsigned(std::uint64_t(shard.index) * jobs + k);
    if (count) {
      p.quota = Quota(*count * shard.parts, p.stream, searches);
      if (*p.quota == 0) continue;
    }
    plan.push_back(p);
  }
  return plan;
}

}  // namespace ifs
