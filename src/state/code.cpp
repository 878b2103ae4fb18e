#include "state/code.h"

#include <cmath>

#include "state/constants.h"

namespace ifs {

bool IsValidCode(std::string_view code) {
  if (code.size() != kCodeLength || code[0] != 'a') return false;
  for (std::size_t k = 1; k < kCodeLength; ++k) {
    if (code[k] < 'A' || code[k] > 'Y') return false;
  }
  return true;
}

std::string CodeOf(const std::array<double, 13>& coef) {
  std::string code = "a";
  for (int i = 1; i <= 12; ++i) {
    const long double letter = std::nearbyint(static_cast<long double>(coef[std::size_t(i)]) * 10 + 77);
    code += static_cast<char>(static_cast<int>(letter));
  }
  return code;
}

std::optional<std::array<double, 13>> CoefficientsOf(std::string_view code) {
  if (!IsValidCode(code)) return std::nullopt;
  std::array<double, 13> coef{};
  for (std::size_t k = 1; k < kCodeLength; ++k) coef[k] = double(code[k] - 77) * kTenth;
  return coef;
}

}  // namespace ifs
