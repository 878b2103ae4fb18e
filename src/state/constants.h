#pragma once
// Numeric constants of the search. Constants written with few digits were
// single-precision values on the original machine; they are kept as float
// literals widened to double so that every threshold compares exactly as it
// did there.

#include "state/precision.h"

namespace ifs {

constexpr double kOrbitStart = double(0.05f);       // 0.0500000007450580596923828125
constexpr double kShadowOffset = double(0.00001f);  // 9.99999974737875e-06
constexpr double kTenth = double(0.1f);             // 0.100000001490116119384765625

constexpr double kBoxReset = 1000000.0;

// CheckStep thresholds (all comparisons strict).
constexpr double ACCEPT_AFTER = 201000.0;
constexpr double ESCAPE_LIMIT = 1e6;
constexpr double TEST_FROM = 998.0;
constexpr double DIM_MIN = 1.0;
constexpr double LYAP_MAX = -double(0.2f);  // -0.20000000298023224

// Lyapunov estimator.
constexpr double kGrowthScale = 1e10;               // 1 / (1e-5)^2, exact
constexpr double kBitsPerNat2 = double(0.721347f);  // 1 / (2 ln 2), cut to six digits

// Correlation dimension estimator.
constexpr double kReferenceRate = double(0.02f);
constexpr double kLargeRadius2 = double(0.001f);
constexpr double kSmallRadius2 = double(0.00001f);
constexpr double kLog10e = double(0.434294f);

// Iteration numbers at which the steps change behaviour.
constexpr double kBoxFrom = 100.0;
constexpr double kBoxUntil = 1000.0;
constexpr double kDimensionFrom = 200.0;
constexpr double kSetupAt = 1000.0;

}  // namespace ifs
