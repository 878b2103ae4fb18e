#pragma once
// What a search counts, and the one declaration of those counts
// (kStatsFields) from which the run's summary follows in every form: the
// closing {"summary": ...} of the --json records and its text line, the
// counts in the gallery's data, the records read back, the page's funnel.
//
// To add a count: give SearchStats its member and kStatsFields a row.

#include <cstdint>
#include <string_view>

#include "steps/judgement.h"

namespace ifs {

// Why candidates ended, and how far the search has come.
struct SearchStats {
  std::uint64_t candidates = 0;  // candidates drawn
  std::uint64_t accepted = 0;
  std::uint64_t iterations = 0;  // iterations of finished candidates
  std::uint64_t escaped = 0;
  std::uint64_t rejected_dimension = 0;  // dim < 1 only
  std::uint64_t rejected_lyapunov = 0;   // lyap > -0.2 only
  std::uint64_t rejected_both = 0;
  std::uint64_t degenerate = 0;  // at their end, fallen onto a point
  std::uint64_t picks = 0;       // by tighter bounds than the search's own alone

  SearchStats& operator+=(const SearchStats& other);
};

// Its place in the page's funnel of the search.
enum class FunnelRole {
  kNone,
  kTotal,     // the first bar: everything drawn
  kRejected,  // a bar of what one reason turned away
  kAccepted,  // the last bar
};

struct StatsField {
  std::string_view key;  // in the summary; a rejection's under "rejected"
  std::uint64_t SearchStats::*member;
  // A summary read back must have it. A count added later is not
  // required, so that the records written before it stay readable.
  bool required = false;
  // For a rejection: the ending it counts (then it is written under
  // "rejected", and in the text line after "rejected:"); kNone for the
  // counts written at the top.
  Ending ending = Ending::kNone;
  FunnelRole funnel = FunnelRole::kNone;
  std::string_view funnel_label = {};  // the bar's label on the page
  std::string_view funnel_title = {};  // ... and its tooltip
};

// In the order the summary writes them.
inline constexpr StatsField kStatsFields[] = {
    {.key = "candidates",
     .member = &SearchStats::candidates,
     .required = true,
     .funnel = FunnelRole::kTotal,
     .funnel_label = "candidates",
     .funnel_title = "candidates drawn"},
    {.key = "accepted",
     .member = &SearchStats::accepted,
     .required = true,
     .funnel = FunnelRole::kAccepted,
     .funnel_label = "accepted",
     .funnel_title = "accepted as finds"},
    {.key = "iterations", .member = &SearchStats::iterations, .required = true},
    {.key = "escaped",
     .member = &SearchStats::escaped,
     .ending = Ending::kEscaped,
     .funnel = FunnelRole::kRejected,
     .funnel_label = "escaped",
     .funnel_title = "rejected: the orbit escaped"},
    {.key = "dimension",
     .member = &SearchStats::rejected_dimension,
     .ending = Ending::kDimension,
     .funnel = FunnelRole::kRejected,
     .funnel_label = "dimension",
     .funnel_title = "rejected by the dimension"},
    {.key = "lyapunov",
     .member = &SearchStats::rejected_lyapunov,
     .ending = Ending::kLyapunov,
     .funnel = FunnelRole::kRejected,
     .funnel_label = "Lyapunov",
     .funnel_title = "rejected by the Lyapunov exponent"},
    {.key = "both",
     .member = &SearchStats::rejected_both,
     .ending = Ending::kBoth,
     .funnel = FunnelRole::kRejected,
     .funnel_label = "both",
     .funnel_title = "rejected by dimension and Lyapunov exponent"},
    {.key = "degenerate",
     .member = &SearchStats::degenerate,
     .ending = Ending::kDegenerate,
     .funnel = FunnelRole::kRejected,
     .funnel_label = "degenerate",
     .funnel_title = "rejected as degenerate"},
    {.key = "picks",
     .member = &SearchStats::picks,
     .ending = Ending::kPicks,
     .funnel = FunnelRole::kRejected,
     .funnel_label = "picks",
     .funnel_title = "rejected by the picks test"},
};

constexpr bool IsRejection(const StatsField& f) { return f.ending != Ending::kNone; }

inline SearchStats& SearchStats::operator+=(const SearchStats& other) {
  for (const StatsField& f : kStatsFields) this->*f.member += other.*f.member;
  return *this;
}

// Counts a candidate's end: the count of its rejection (none for an
// accepted one, which is counted at its acceptance, or one going on).
inline void CountEnding(SearchStats& stats, Ending ending) {
  for (const StatsField& f : kStatsFields) {
    if (IsRejection(f) && f.ending == ending) ++(stats.*f.member);
  }
}

}  // namespace ifs
