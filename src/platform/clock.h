#pragma once
// The time of day as the old system timer counted it.

namespace ifs {

// Length of one timer tick: 65536 periods of the 1193182 Hz timer input.
constexpr double kTickSeconds = 65536.0 / 1193182.0;

// Local seconds since midnight, in steps of one tick (about 1/18.2 s).
double SecondsSinceMidnight();

// Wall-clock seconds on a steady clock, for holds and rates.
double MonotonicSeconds();

}  // namespace ifs
