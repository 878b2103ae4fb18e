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

// The whole text read as a real number, if it is one.
bool ReadReal(const std::string& text, long double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtold(text.c_str(), &end);
  return end == text.c_str() + text.size();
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
        if (!AllDigits(text)) return Quoted(text) + " is not a whole number of " + std::to_string(least) + " or more";
        errno = 0;
        const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
        if (errno == ERANGE) return Quoted(text) + " is too large";
        if (value < least) return Quoted(text) + " is below " + std::to_string(least);
        return {};
      },
      "UINT>=" + std::to_string(least));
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
  const CLI::Validator not_nan(
      [](std::string& text) -> std::string {
        long double value = 0;
        if (ReadReal(text, value) && std::isnan(value)) return Quoted(text) + " is not a number";
        return {};
      },
      "");
  // The conversion reads "010" as octal and "0x10" as hexadecimal: digits
  // go to it without their leading zeros (the checks refuse the rest).
  const CLI::Validator decimal(
      [](std::string& text) -> std::string {
        if (AllDigits(text)) text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
        return {};
      },
      "");
  for (CLI::Option* option : app.get_options()) {
    // An option's type name (FLOAT, UINT, INT), its checks after a colon.
    const std::string type = option->get_type_name();
    const std::string base = type.substr(0, type.find(':'));
    if (base == "FLOAT") option->check(not_nan);
    if (base == "UINT" || base == "INT") option->transform(decimal);
  }
  for (CLI::App* sub : app.get_subcommands(std::function<bool(CLI::App*)>{})) CheckEveryNumber(*sub);
}

}  // namespace ifs::app
