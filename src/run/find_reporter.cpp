#include "run/find_reporter.h"

#include "output/image_names.h"
#include "run/watching.h"
#include "search/accept.h"
#include "search/find_lines.h"

namespace ifs {

FindReporter::FindReporter(ReportOptions options, unsigned job, TerminalLines& lines, RunBoard& board, Console& console)
    : options_(std::move(options)), job_(job), lines_(lines), board_(board), console_(console) {}

bool FindReporter::OnAccepted(SearchContext& ctx) {
  // The finds stay on the terminal: the exit no longer clears it.
  if (lines_.out_is_terminal()) console_.KeepScreen();
  board_.SetLastFind(ctx.s.code);
  board_.OfferBest(ctx.s.code, ctx.form.worth);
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
  // The JSON records are for programs, every one of them; the text lines
  // for a person, at the pace of reading on a terminal.
  if (options_.json) {
    lines_.Record(FindRecordJson(record, form));
  } else {
    lines_.Listing(FindRecordText(record, form));
  }
}

}  // namespace ifs
