#pragma once

#include <cstdint>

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

  SearchStats& operator+=(const SearchStats& other) {
    candidates += other.candidates;
    accepted += other.accepted;
    iterations += other.iterations;
    escaped += other.escaped;
    rejected_dimension += other.rejected_dimension;
    rejected_lyapunov += other.rejected_lyapunov;
    rejected_both += other.rejected_both;
    degenerate += other.degenerate;
    picks += other.picks;
    return *this;
  }
};

}  // namespace ifs
