#include <quadmath.h>

#include <bit>
#include <cstdint>

#include "steps/exact/log.h"

namespace ifs::exact {
namespace {

// A quad-precision value as a double-double: hi its rounding, lo the rest
// rounded (|hi + lo - q| <= 2^-53 |lo| + the error of q).
void Split(__float128 q, double& hi, double& lo) {
  hi = double(q);
  lo = double(q - hi);
}

LogTable Build() {
  LogTable table{};
  for (int j = 0; j < LogTable::kSize; ++j) {
    const double c = 1 + (j + 0.5) / LogTable::kSize;  // exact
    const double v = 1 / c;                            // rounded once
    table.inverse[j] = v;
    Split(-logq(__float128(v)), table.hi[j], table.lo[j]);
  }
  // ln 2 rounded, its last 11 bits cleared: 42 significant bits.
  const __float128 ln2 = logq(__float128(2));
  table.ln2_hi = std::bit_cast<double>(std::bit_cast<std::uint64_t>(double(ln2)) & ~std::uint64_t{0x7ff});
  table.ln2_lo = double(ln2 - table.ln2_hi);
  return table;
}

}  // namespace

const LogTable& KernelLogTable() {
  static const LogTable table = Build();
  return table;
}

}  // namespace ifs::exact
