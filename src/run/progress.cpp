#include "run/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace ifs {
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

// "45 s", "12 min 05 s", "3 h 02 min".
std::string Elapsed(double seconds) {
  const auto s = static_cast<std::uint64_t>(std::max(0.0, seconds));
  char buf[48];
  if (s < 60) {
    std::snprintf(buf, sizeof buf, "%u s", unsigned(s));
  } else if (s < 3600) {
    std::snprintf(buf, sizeof buf, "%u min %02u s", unsigned(s / 60), unsigned(s % 60));
  } else {
    std::snprintf(buf, sizeof buf, "%llu h %02u min", static_cast<unsigned long long>(s / 3600),
                  unsigned(s % 3600 / 60));
  }
  return buf;
}

std::string Plural(std::uint64_t n, const char* one, const char* many) {
  return GroupedCount(n) + " " + (n == 1 ? one : many);
}

}  // namespace

ProgressLine::Counts ProgressLine::Look(bool smooth) {
  // The kept count first, then the board's: read after, it could hold
  // finds made since (5 kept of 4 finds). A search takes its find into the
  // kept set a moment before it counts it on the board, so the kept are
  // held to the finds counted.
  std::optional<std::size_t> kept;
  if (options_.kept) kept = options_.kept();
  Counts counts{rates_.Look(smooth), kept};
  if (counts.kept) counts.kept = std::min<std::uint64_t>(*counts.kept, counts.totals.accepted);
  return counts;
}

std::string GroupedCount(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

ProgressRates::ProgressRates(const RunBoard& board)
    : board_(board), start_(std::chrono::steady_clock::now()), last_(start_) {}

RunBoard::Totals ProgressRates::Look(bool smooth) {
  const auto now = std::chrono::steady_clock::now();
  const double dt = std::chrono::duration<double>(now - last_).count();
  const RunBoard::Totals t = board_.Sum();
  if (dt > 0) {
    const double c = double(t.candidates - last_totals_.candidates) / dt;
    const double i = double(t.iterations - last_totals_.iterations) / dt;
    // A short running mean keeps the figures of the status line readable.
    const bool first = candidates_ == 0 && iterations_ == 0;
    candidates_ = smooth && !first ? 0.7 * candidates_ + 0.3 * c : c;
    iterations_ = smooth && !first ? 0.7 * iterations_ + 0.3 * i : i;
  }
  last_ = now;
  last_totals_ = t;
  return t;
}

double ProgressRates::seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

ProgressLine::ProgressLine(const RunBoard& board, TerminalLines& lines, ProgressOptions options)
    : board_(board),
      lines_(lines),
      options_(std::move(options)),
      rates_(board),
      last_(std::chrono::steady_clock::now()) {}

KeyPress ProgressLine::Pump() {
  const auto since = std::chrono::steady_clock::now() - last_;
  if (lines_.status_enabled()) {
    if (since >= kRefresh) Refresh();
  } else if (options_.every > 0 && since >= std::chrono::duration<double>(options_.every)) {
    Log();
  }
  return {};
}

void ProgressLine::Refresh() {
  last_ = std::chrono::steady_clock::now();
  const auto [t, kept] = Look(true);
  std::string line = Plural(t.accepted, "find", "finds");
  if (kept) line += "  " + GroupedCount(*kept) + " kept";
  line += "  " + Scaled(rates_.candidates_per_second()) + " candidates/s  " + Scaled(rates_.iterations_per_second()) +
          " iterations/s";
  const RunBoard::Best best = board_.BestFind();
  if (!best.code.empty()) {
    char worth[16];
    std::snprintf(worth, sizeof worth, "%.2f", best.worth);
    line += "  best " + best.code + " (worth " + worth + ")";
  } else if (const std::string last = board_.LastFind(); !last.empty()) {
    line += "  last " + last;  // no find's worth is measured
  }
  lines_.Status(line);
}

// "ifs-search: 12 min 05 s: 12,345 finds, 10,000 kept, 41 % of --count
// 30,000; 1,204 candidates/s, 21.3M iterations/s": the rates since the
// line before.
void ProgressLine::Log() {
  last_ = std::chrono::steady_clock::now();
  const auto [t, kept] = Look(false);
  std::string line = "ifs-search: " + Elapsed(rates_.seconds()) + ": " + Plural(t.accepted, "find", "finds");
  if (kept) line += ", " + GroupedCount(*kept) + " kept";
  if (options_.count && *options_.count > 0) {
    const double share = 100.0 * double(t.accepted) / double(*options_.count);
    line += ", " + std::to_string(int(std::floor(std::min(share, 100.0)))) + " % of --count " +
            GroupedCount(*options_.count);
  }
  line += "; " + GroupedCount(std::uint64_t(std::llround(rates_.candidates_per_second()))) + " candidates/s, " +
          Scaled(rates_.iterations_per_second()) + " iterations/s";
  lines_.Message(line);
}

}  // namespace ifs
