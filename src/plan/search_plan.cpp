#include "plan/search_plan.h"

#include <charconv>
#include <numeric>

namespace ifs {
namespace {

bool ParseCount(std::string_view text, unsigned& value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc{};
}

}  // namespace

bool ParseShard(const std::string& text, Shard& shard, std::string& why) {
  const auto slash = text.find('/');
  Shard s;
  if (slash == std::string::npos || !ParseCount(std::string_view(text).substr(0, slash), s.index) ||
      !ParseCount(std::string_view(text).substr(slash + 1), s.parts)) {
    why = "--shard must be I/N (this process is part I of N, counted from 0), not '" + text + "'";
    return false;
  }
  if (s.parts == 0 || s.index >= s.parts) {
    why = "--shard " + text + ": the part I must be below the number of parts N (0 <= I < N)";
    return false;
  }
  shard = s;
  return true;
}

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
