#pragma once
// A run's summary in each of the forms it is written in, and read back,
// made from the one declaration of a search's counts (kStatsFields,
// search/search_stats.h).

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "search/search_stats.h"

namespace ifs {

// What the closing line of the records says of the run of this process.
struct RunSummary {
  SearchStats stats;  // every search's counts added up
  double seconds = 0;
  std::uint64_t seed = 0;
  unsigned jobs = 1;                   // the searches of this process
  std::string shard;                   // "I/N", "" for a run not sharded
  std::optional<std::uint64_t> count;  // --count: the finds this process makes
};

// {"summary":{"candidates":..,"accepted":..,"iterations":..,"seconds":..,"seed":..,"jobs":..[,"shard":..]
// [,"count":..],"rejected":{"escaped":..,...}}}
std::string SummaryRecordJson(const RunSummary& summary);

// "ifs-search: N candidates, N accepted, N iterations in S s (rejected: N escaped, ...); seed S"
std::string SummaryText(const RunSummary& summary);

// The counts alone, as the gallery's data carry them:
// {"candidates":..,"accepted":..,"iterations":..,"seconds":..,"rejected":{..}}
std::string StatsJson(const SearchStats& stats, double seconds);

// The object under "summary" read back; false with the reason. A count of
// a rejection that is not there is 0.
bool ReadSummary(const nlohmann::json& object, RunSummary& summary, std::string& why);

// The page's list of the counts: a JSON array of {key, rejected, funnel,
// label, title} (gallery/page_fields.cpp).
std::string StatsFieldsJson();

}  // namespace ifs
