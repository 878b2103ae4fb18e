#include "app/number_check.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>

#include "platform/visible_text.h"

namespace ifs::app {
namespace {

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

// Whether the text is a decimal number: an optional minus, digits with an
// optional point (a digit on at least one side), an optional exponent.
bool DecimalForm(const std::string& text) {
  std::size_t at = 0, digits = 0;
  auto skip_digits = [&] {
    const std::size_t from = at;
    while (at < text.size() && Digit(text[at])) ++at;
    return at - from;
  };
  if (at < text.size() && text[at] == '-') ++at;
  digits += skip_digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    digits += skip_digits();
  }
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (skip_digits() == 0) return false;
  }
  return at == text.size();
}

// The whole text read as a decimal number, if it is one (errno is ERANGE
// when it is too large for a long double).
bool ReadReal(const std::string& text, long double& value) {
  if (!DecimalForm(text)) return false;
  errno = 0;
  value = std::strtold(text.c_str(), nullptr);
  return true;
}

// Whether the conversion of a real option would read the text as NaN.
bool ReadsAsNan(const std::string& text) {
  char* end = nullptr;
  const long double value = std::strtold(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && std::isnan(value);
}

// Why the text is not a decimal number, or "" when it is one.
std::string NotDecimal(const std::string& text) {
  if (DecimalForm(text)) return {};
  if (ReadsAsNan(text)) return Quoted(text) + " is not a number";
  return Quoted(text) + " is not a decimal number (such as 2.5, -0.3 or 1e-3)";
}

// The digits of a whole number without their leading zeros ("0" stays).
std::string WithoutLeadingZeros(std::string text) {
  if (AllDigits(text)) text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
  return text;
}

// A bound as a message writes it: 0.1, 10, 1e-06.
std::string Bound(double value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", value);
  return buf;
}

}  // namespace

CLI::Validator WholeNumber(std::uint64_t least) {
  return CLI::Validator(
      [least](std::string& text) -> std::string {
        errno = 0;
        const unsigned long long value = AllDigits(text) ? std::strtoull(text.c_str(), nullptr, 10) : 0;
        if (AllDigits(text) && errno == ERANGE) {
          return Quoted(text) + " is not a whole number from " + std::to_string(least) + " to " +
                 std::to_string(std::numeric_limits<std::uint64_t>::max());
        }
        if (!AllDigits(text) || value < least) {
          return Quoted(text) + " is not a whole number of " + std::to_string(least) + " or more";
        }
        return {};
      },
      "UINT>=" + std::to_string(least));
}

CLI::Validator WholeRange(std::uint64_t low, std::uint64_t high) {
  return CLI::Validator(
      [low, high](std::string& text) -> std::string {
        errno = 0;
        const unsigned long long value = AllDigits(text) ? std::strtoull(text.c_str(), nullptr, 10) : 0;
        if (!AllDigits(text) || errno == ERANGE || value < low || value > high) {
          return Quoted(text) + " is not a whole number from " + std::to_string(low) + " to " + std::to_string(high);
        }
        return {};
      },
      "UINT in [" + std::to_string(low) + ", " + std::to_string(high) + "]");
}

CLI::Validator OneOf(std::vector<std::string> names) {
  std::string list;
  for (std::size_t k = 0; k < names.size(); ++k) {
    list += (k == 0 ? "" : k + 1 == names.size() ? " or " : ", ") + names[k];
  }
  std::string choices;
  for (const std::string& name : names) choices += (choices.empty() ? "" : ",") + name;
  return CLI::Validator(
      [names, list](std::string& text) -> std::string {
        if (std::find(names.begin(), names.end(), WithoutLeadingZeros(text)) != names.end()) return {};
        return Quoted(text) + " is not " + list;
      },
      "{" + choices + "}");
}

CLI::Validator SeedNumber() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        errno = 0;
        if (AllDigits(text) && (std::strtoull(text.c_str(), nullptr, 10), errno != ERANGE)) return {};
        return Quoted(text) + " is not a seed: a whole number from 0 to " +
               std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", in digits";
      },
      "UINT64");
}

CLI::Validator PositiveReal() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (std::string why = NotDecimal(text); !why.empty()) return why;
        long double value = 0;
        if (!ReadReal(text, value) || errno == ERANGE || !std::isfinite(double(value)) || double(value) <= 0) {
          return Quoted(text) + " is not a number above 0";
        }
        return {};
      },
      "REAL>0");
}

CLI::Validator RealRange(double low, double high) {
  return CLI::Validator(
      [low, high](std::string& text) -> std::string {
        if (std::string why = NotDecimal(text); !why.empty()) return why;
        long double value = 0;
        const bool real = ReadReal(text, value);
        // The value the option stores, a double, is what must be in range.
        const double stored = double(value);
        if (!real || !(stored >= low && stored <= high)) {
          return Quoted(text) + " is not a number from " + Bound(low) + " to " + Bound(high);
        }
        return {};
      },
      "REAL in [" + Bound(low) + ", " + Bound(high) + "]");
}

void CheckEveryNumber(CLI::App& app) {
  // The conversion would read hex, "inf" and "nan" too.
  const CLI::Validator decimal_real([](std::string& text) { return NotDecimal(text); }, "");
  // The conversion reads "010" as octal and "0x10" as hexadecimal: digits
  // go to it without their leading zeros (the checks refuse the rest).
  const CLI::Validator decimal_whole(
      [](std::string& text) -> std::string {
        text = WithoutLeadingZeros(text);
        return {};
      },
      "");
  for (CLI::Option* option : app.get_options()) {
    // An option's type name (FLOAT, UINT, INT), its checks after a colon.
    const std::string type = option->get_type_name();
    const std::string base = type.substr(0, type.find(':'));
    if (base == "FLOAT") option->check(decimal_real);
    if (base == "UINT" || base == "INT") option->transform(decimal_whole);
  }
  for (CLI::App* sub : app.get_subcommands(std::function<bool(CLI::App*)>{})) CheckEveryNumber(*sub);
}

}  // namespace ifs::app
