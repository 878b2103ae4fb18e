#pragma once
// What the checks at the end of an iteration find, once the two estimators
// have run: whether the candidate is due for acceptance, has escaped, or
// fails the dimension or the Lyapunov test (from iteration 999 on).
//
// A candidate due for acceptance whose orbit has fallen onto a point is
// turned away instead: without a close return of its own (nsmall still 0)
// its dim is an earlier candidate's, carried over, and with a box of no
// width or no height its window plots nothing, so its image would be blank.

#include <cmath>
#include <string_view>

#include "state/constants.h"
#include "state/search_state.h"

namespace ifs {

// The bounds of the dimension and Lyapunov test: the search's own, or
// tighter ones asked for, to keep only finds at least that complex.
struct Thresholds {
  double dim_min = DIM_MIN;    // at least 1
  double lyap_max = LYAP_MAX;  // at most -0.2 (single precision)
};

// How a candidate ends, in the order the verdicts take precedence when an
// iteration finds several: accepted; degenerate (due for acceptance, but
// fallen onto a point); escaped; turned away by the test: by the picks
// alone (tighter bounds than the search's own), by both numbers, by the
// dimension, by the Lyapunov exponent. kNone: it goes on.
enum class Ending { kNone, kAccepted, kDegenerate, kEscaped, kPicks, kBoth, kDimension, kLyapunov };

// "degenerate", "escaped", "picks", "both", "dimension", "lyapunov" (the
// names the records count them by); "accepted"; "" for kNone.
constexpr std::string_view EndingName(Ending e) {
  switch (e) {
    case Ending::kNone:
      return "";
    case Ending::kAccepted:
      return "accepted";
    case Ending::kDegenerate:
      return "degenerate";
    case Ending::kEscaped:
      return "escaped";
    case Ending::kPicks:
      return "picks";
    case Ending::kBoth:
      return "both";
    case Ending::kDimension:
      return "dimension";
    case Ending::kLyapunov:
      return "lyapunov";
  }
  return "";
}

// Turned away by the dimension and Lyapunov test (with or without picks).
constexpr bool ByTheTest(Ending e) {
  return e == Ending::kPicks || e == Ending::kBoth || e == Ending::kDimension || e == Ending::kLyapunov;
}

struct Judgement {
  bool accept = false;      // n > 201000, and not degenerate
  bool degenerate = false;  // n > 201000, but no estimate of its own or an empty window
  bool escaped = false;     // |xnew| + |ynew| > 1e6
  bool thin = false;        // tested and dim below the bound
  bool stable = false;      // tested and lyap above the bound
  bool picked = false;      // thin or stable by tighter bounds only: the search's own would pass it

  // The dimension and Lyapunov test failed.
  bool rejected() const { return thin || stable; }
  bool ends() const { return accept || degenerate || escaped || rejected(); }
  // The one verdict of the iteration, by the precedence of Ending.
  Ending ending() const {
    return accept           ? Ending::kAccepted
           : degenerate     ? Ending::kDegenerate
           : escaped        ? Ending::kEscaped
           : picked         ? Ending::kPicks
           : thin && stable ? Ending::kBoth
           : thin           ? Ending::kDimension
           : stable         ? Ending::kLyapunov
                            : Ending::kNone;
  }
  // "degenerate", "picks", "both", "dimension" or "lyapunov" for a
  // candidate turned away at its end or by the test, else "".
  std::string_view reason() const {
    const Ending e = ending();
    return e == Ending::kDegenerate || ByTheTest(e) ? EndingName(e) : "";
  }
};

// No close return of its own, or a box of no width or no height.
inline bool Degenerate(const SearchState& s) { return s.nsmall == 0 || s.xmax == s.xmin || s.ymax == s.ymin; }

// The escape test, on the image of the current point: |xnew| + |ynew| > 1e6.
inline bool OrbitEscaped(double xnew, double ynew) {
  return std::fabs(static_cast<long double>(xnew)) + std::fabs(ynew) > ESCAPE_LIMIT;
}

inline Judgement JudgeIteration(const SearchState& s, const Thresholds& bounds = {}) {
  Judgement j;
  if (s.n > ACCEPT_AFTER) {
    j.degenerate = Degenerate(s);
    j.accept = !j.degenerate;
  }
  j.escaped = OrbitEscaped(s.xnew, s.ynew);
  if (s.n > TEST_FROM) {
    // Both truth values are always worked out, then combined.
    j.thin = s.dim < bounds.dim_min;
    j.stable = s.lyap > bounds.lyap_max;
    j.picked = j.rejected() && !(s.dim < DIM_MIN) && !(s.lyap > LYAP_MAX);
  }
  return j;
}

}  // namespace ifs
