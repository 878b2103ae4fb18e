#pragma once
// The status line of a run on a terminal: candidates and iterations per
// second, finds so far and the last one, refreshed a few times a second.

#include <chrono>

#include "app/run_board.h"
#include "app/terminal_lines.h"
#include "platform/keyboard.h"

namespace ifs::app {

class ProgressLine final : public EventSource {
 public:
  ProgressLine(const RunBoard& board, TerminalLines& lines);
  // Refreshes the line when a quarter second has passed; never a key.
  KeyPress Pump() override;
  void Refresh();

 private:
  const RunBoard& board_;
  TerminalLines& lines_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
  RunBoard::Totals last_totals_{};
  double cand_rate_ = 0, iter_rate_ = 0;
};

}  // namespace ifs::app
