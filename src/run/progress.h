#pragma once
// How far a run has come, where its user or its scheduler can see it. On a
// terminal, the status line: the finds, the kept ones, the rates and the
// best find so far by worth, refreshed a few times a second. Off one (a log, a batch job's
// output), a line of the same counts and the share of --count done every
// so often, for a scheduler's log to show how a part is getting on.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/keyboard.h"
#include "run/run_board.h"
#include "run/terminal_lines.h"

namespace ifs {

// The default time between two progress lines off a terminal: a day's log
// holds 144 of them.
constexpr double kProgressSeconds = 600;

struct ProgressOptions {
  std::optional<std::uint64_t> count;  // this process's --count, for the share done
  // The finds whose pictures are kept now (the gallery's); none: no such count.
  std::function<std::size_t()> kept;
  double every = kProgressSeconds;  // off a terminal, the seconds between two lines; 0: none
};

// The rates of a run between two looks at its board.
class ProgressRates {
 public:
  explicit ProgressRates(const RunBoard& board);
  // The board's totals now, and the candidates and iterations a second
  // since the last look (smoothed when `smooth`).
  RunBoard::Totals Look(bool smooth);
  double candidates_per_second() const { return candidates_; }
  double iterations_per_second() const { return iterations_; }
  double seconds() const;  // since the start

 private:
  const RunBoard& board_;
  std::chrono::steady_clock::time_point start_, last_;
  RunBoard::Totals last_totals_{};
  double candidates_ = 0, iterations_ = 0;
};

class ProgressLine final : public EventSource {
 public:
  ProgressLine(const RunBoard& board, TerminalLines& lines, ProgressOptions options = {});
  // On a terminal, refreshes the status line when a quarter second has
  // passed; off one, writes a line when `every` has. Never a key.
  KeyPress Pump() override;
  void Refresh();

 private:
  // The board's totals and the kept count, read so that the kept are
  // never more than the finds.
  struct Counts {
    RunBoard::Totals totals;
    std::optional<std::uint64_t> kept;
  };
  Counts Look(bool smooth);
  void Log();

  const RunBoard& board_;
  TerminalLines& lines_;
  ProgressOptions options_;
  ProgressRates rates_;
  std::chrono::steady_clock::time_point last_;
};

// "12,345": a count with its thousands apart.
std::string GroupedCount(std::uint64_t n);

}  // namespace ifs
