#include "app/progress.h"

#include <cstdio>
#include <string>

namespace ifs::app {
namespace {

constexpr auto kRefresh = std::chrono::milliseconds(250);

std::string Scaled(double value) {
  char buf[32];
  if (value >= 1e6) {
    std::snprintf(buf, sizeof buf, "%.1fM", value / 1e6);
  } else if (value >= 1e4) {
    std::snprintf(buf, sizeof buf, "%.0fk", value / 1e3);
  } else {
    std::snprintf(buf, sizeof buf, "%.0f", value);
  }
  return buf;
}

}  // namespace

ProgressLine::ProgressLine(const RunBoard& board, TerminalLines& lines)
    : board_(board), lines_(lines), start_(std::chrono::steady_clock::now()), last_(start_) {}

KeyPress ProgressLine::Pump() {
  if (lines_.status_enabled() && std::chrono::steady_clock::now() - last_ >= kRefresh) Refresh();
  return {};
}

void ProgressLine::Refresh() {
  const auto now = std::chrono::steady_clock::now();
  const double dt = std::chrono::duration<double>(now - last_).count();
  const RunBoard::Totals t = board_.Sum();
  if (dt > 0) {
    // A short running mean keeps the figures readable.
    const double c = double(t.candidates - last_totals_.candidates) / dt;
    const double i = double(t.iterations - last_totals_.iterations) / dt;
    cand_rate_ = cand_rate_ == 0 ? c : 0.7 * cand_rate_ + 0.3 * c;
    iter_rate_ = iter_rate_ == 0 ? i : 0.7 * iter_rate_ + 0.3 * i;
  }
  last_ = now;
  last_totals_ = t;
  std::string line = Scaled(cand_rate_) + " candidates/s  " + Scaled(iter_rate_) + " iterations/s  " +
                     std::to_string(t.accepted) + " accepted";
  const std::string last = board_.LastFind();
  if (!last.empty()) line += "  last " + last;
  lines_.Status(line);
}

}  // namespace ifs::app
