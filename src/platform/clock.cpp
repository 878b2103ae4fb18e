#include "platform/clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace ifs {

double SecondsSinceMidnight() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const double whole = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  const auto since_epoch = now.time_since_epoch();
  const double fraction =
      std::chrono::duration<double>(since_epoch - std::chrono::floor<std::chrono::seconds>(since_epoch)).count();
  return std::floor((whole + fraction) / kTickSeconds) * kTickSeconds;
}

double MonotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace ifs
