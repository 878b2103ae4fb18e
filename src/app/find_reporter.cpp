#include "app/find_reporter.h"

#include <cstdio>

#include "app/watching.h"
#include "output/image_names.h"
#include "output/json.h"
#include "search/accept.h"
#include "search/find_texts.h"

namespace ifs::app {
namespace {

std::string Fixed(double value, int digits) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", digits, value);
  return buf;
}

}  // namespace

FindReporter::FindReporter(ReportOptions options, unsigned job, TerminalLines& lines, RunBoard& board,
                           Console& console)
    : options_(std::move(options)), job_(job), lines_(lines), board_(board), console_(console) {}

void FindReporter::AddFiles(const SearchContext& ctx, ImageSave& save) {
  if (!options_.png) return;
  save.png = ImageSave::Png{ctx.options.output_dir / PngFileName(ctx.s.code), FindPngTexts(FindOf(ctx))};
}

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
  const std::string file = result.pcx == 1 ? find.file : "";
  const std::string png = options_.png && result.png ? PngFileName(find.code) : "";
  // The writer thread's failures, through the lines' lock as every other line.
  const auto failed = [this](const std::string& name, const std::string& why) {
    lines_.Message("ifs-search: could not save " + (options_.output_dir / name).string() + ": " + why);
  };
  if (result.pcx == 0) failed(find.file, result.pcx_error);
  if (!result.png_error.empty()) failed(PngFileName(find.code), result.png_error);
  if (options_.json) {
    JsonObject o;
    o.Add("code", find.code).Add("file", file);
    if (options_.png) o.Add("png", png);
    o.Add("lyapunov", find.lyapunov)
        .Add("dimension", find.dimension)
        .Add("candidate", find.candidate)
        .Add("iterations", find.iterations)
        .Add("stream", find.stream);
    if (options_.show_job) o.Add("job", job_);
    lines_.Record(o.str());
  } else {
    std::string line = find.code + "  " + (file.empty() ? std::string("(not saved)") : file);
    if (options_.png) line += "  " + (png.empty() ? std::string("(no png)") : png);
    line += "  lyapunov " + Fixed(find.lyapunov, 6) + "  dimension " + Fixed(find.dimension, 6) + "  candidate " +
            std::to_string(find.candidate) + "  stream " + std::to_string(find.stream);
    if (options_.show_job) line += "  job " + std::to_string(job_);
    lines_.Record(line);
  }
}

}  // namespace ifs::app
