#include "app/number_check.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace ifs::app {

CLI::Validator WholeNumber(std::uint64_t least) {
  return CLI::Validator(
      [least](std::string& text) -> std::string {
        const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        if (!digits) return "'" + text + "' is not a whole number of " + std::to_string(least) + " or more";
        errno = 0;
        const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
        if (errno == ERANGE) return "'" + text + "' is too large";
        if (value < least) return "'" + text + "' is below " + std::to_string(least);
        return {};
      },
      "UINT>=" + std::to_string(least));
}

CLI::Validator PositiveReal() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(text.c_str(), &end);
        if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value) ||
            value <= 0) {
          return "'" + text + "' is not a number above 0";
        }
        return {};
      },
      "REAL>0");
}

CLI::Validator FiniteReal() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(text.c_str(), &end);
        if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) {
          return "'" + text + "' is not a finite number";
        }
        return {};
      },
      "REAL");
}

}  // namespace ifs::app
