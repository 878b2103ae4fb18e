#include "app/find_reporter.h"

#include "app/watching.h"
#include "output/image_names.h"
#include "search/accept.h"
#include "search/find_lines.h"

namespace ifs::app {

FindReporter::FindReporter(ReportOptions options, unsigned job, TerminalLines& lines, RunBoard& board,
                           Console& console)
    : options_(std::move(options)), job_(job), lines_(lines), board_(board), console_(console) {}

bool FindReporter::OnAccepted(SearchContext& ctx) {
  // The finds stay on the terminal: the exit no longer clears it.
  if (lines_.out_is_terminal()) console_.KeepScreen();
  board_.SetLastFind(ctx.s.code);
  board_.job(job_).accepted.store(ctx.stats.accepted, std::memory_order_relaxed);

  // The last find of a counted run is looked at too, before the run ends.
  if (options_.pause_seconds > 0 && PauseWatching(options_.pause_seconds, pause_sources_)) return false;
  return !(options_.quota && ctx.stats.accepted >= *options_.quota);
}

void FindReporter::OnSaved(const Find& find, const ImageSaveResult& result) {
  // The writer thread's failures, through the lines' lock as every other line.
  const auto failed = [this](const std::string& name, const std::string& why) {
    lines_.Message("ifs-search: could not save " + (options_.output_dir / name).string() + ": " + why);
  };
  if (result.pcx == 0 && !result.pcx_error.empty()) failed(find.file, result.pcx_error);
  if (!result.png_error.empty()) failed(PngFileName(find.code), result.png_error);
  const Find record = AsSaved(find, result);
  const RecordForm form{.png = options_.png, .jobs = options_.show_job};
  lines_.Record(options_.json ? FindRecordJson(record, form) : FindRecordText(record, form));
}

}  // namespace ifs::app
