#pragma once
// What a run does with each accepted attractor: a record line (text or
// JSON) once its files are written, the count of finds, and the optional
// pause to look at it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "run/run_board.h"
#include "run/terminal_lines.h"
#include "search/search_context.h"

namespace ifs {

struct ReportOptions {
  bool json = false;
  bool png = false;
  std::filesystem::path output_dir;    // where the files go, for the warnings
  bool show_job = false;               // several searches: say which one found it
  std::optional<std::uint64_t> quota;  // end this search after so many finds
  double pause_seconds = 0;            // look at each find for a while
};

class FindReporter final : public SearchListener {
 public:
  FindReporter(ReportOptions options, unsigned job, TerminalLines& lines, RunBoard& board, Console& console);

  // Sources pumped during a pause (window, terminal, signals).
  void SetPauseSources(std::vector<EventSource*> sources) { pause_sources_ = std::move(sources); }

  bool OnAccepted(SearchContext& ctx) override;
  void OnSaved(const Find& find, const ImageSaveResult& result) override;

 private:
  ReportOptions options_;
  unsigned job_;
  TerminalLines& lines_;
  RunBoard& board_;
  Console& console_;
  std::vector<EventSource*> pause_sources_;
};

}  // namespace ifs
