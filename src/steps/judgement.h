#pragma once
// What the checks at the end of an iteration find, once the two estimators
// have run: whether the candidate is due for acceptance, has escaped, or
// fails the dimension or the Lyapunov test (from iteration 999 on).

#include <cmath>
#include <string_view>

#include "state/constants.h"
#include "state/search_state.h"

namespace ifs {

struct Judgement {
  bool accept = false;   // n > 201000
  bool escaped = false;  // |xnew| + |ynew| > 1e6
  bool thin = false;     // tested and dim < 1
  bool stable = false;   // tested and lyap > -0.2

  bool rejected() const { return thin || stable; }
  bool ends() const { return accept || escaped || rejected(); }
  // "dimension", "lyapunov" or "both" for a failed test, else "".
  std::string_view reason() const {
    return thin && stable ? "both" : thin ? "dimension" : stable ? "lyapunov" : "";
  }
};

// The escape test, on the image of the current point: |xnew| + |ynew| > 1e6.
inline bool OrbitEscaped(double xnew, double ynew) {
  return std::fabs(static_cast<long double>(xnew)) + std::fabs(ynew) > ESCAPE_LIMIT;
}

inline Judgement JudgeIteration(const SearchState& s) {
  Judgement j;
  j.accept = s.n > ACCEPT_AFTER;
  j.escaped = OrbitEscaped(s.xnew, s.ynew);
  if (s.n > TEST_FROM) {
    // Both truth values are always worked out, then combined.
    j.thin = s.dim < DIM_MIN;
    j.stable = s.lyap > LYAP_MAX;
  }
  return j;
}

}  // namespace ifs
