#pragma once
// The 13-letter code of a candidate: "a", then one letter per coefficient,
// coef[1] first. The letter of m x 0.1 (m from -12 to 12) is the character
// 77 + m: "A" is -1.2, "M" is 0, "Y" is 1.2.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ifs {

constexpr std::size_t kCodeLength = 13;

// Whether `code` is "a" followed by 12 letters from "A" to "Y".
bool IsValidCode(std::string_view code);

// The code of the coefficients coef[1..12], each letter found by rounding
// coef x 10 + 77 to the nearest integer.
std::string CodeOf(const std::array<double, 13>& coef);

// The coefficients a valid code stands for: coef[k] = (letter - 77) x 0.1f,
// with the single-precision tenth. Nothing for an invalid code.
std::optional<std::array<double, 13>> CoefficientsOf(std::string_view code);

}  // namespace ifs
