#pragma once
// A search's counts as the records write them: the rejections by reason,
// one spelling for the run's summary and the gallery's.

#include "output/json.h"
#include "search/search_stats.h"

namespace ifs {

inline JsonObject RejectedJson(const SearchStats& s) {
  JsonObject rejected;
  rejected.Add("escaped", s.escaped)
      .Add("dimension", s.rejected_dimension)
      .Add("lyapunov", s.rejected_lyapunov)
      .Add("both", s.rejected_both)
      .Add("degenerate", s.degenerate)
      .Add("picks", s.picks);
  return rejected;
}

}  // namespace ifs
