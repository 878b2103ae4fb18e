#include "app/find_reporter.h"

#include <cstdio>

#include "app/json.h"
#include "app/watching.h"
#include "output/image_names.h"
#include "output/png_file.h"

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

bool FindReporter::OnAccepted(SearchContext& ctx) {
  const SearchState& s = ctx.s;
  std::string file = s.saverc == 1 ? s.fname : "";
  std::string png;
  if (options_.png) {
    const PngTexts texts = {
        {png_key::kSoftware, "ifs-search"},
        {png_key::kCode, s.code},
        {png_key::kSeed, std::to_string(ctx.seed)},
        {png_key::kStream, std::to_string(ctx.options.stream)},
        {png_key::kLyapunov, JsonNumber(s.lyap)},
        {png_key::kDimension, JsonNumber(s.dim)},
    };
    std::string error;
    const std::string name = PngFileName(s.code);
    if (WriteScreenPng(ctx.platform.screen, ctx.options.output_dir / name, texts, error)) {
      png = name;
    } else {
      lines_.Message("ifs-search: could not save " + (ctx.options.output_dir / name).string() + ": " + error);
    }
  }
  const std::uint64_t candidate = ctx.stats.candidates;
  const std::uint64_t iterations = IterationsSoFar(ctx) + 1;  // this iteration included
  if (options_.json) {
    JsonObject o;
    o.Add("code", s.code).Add("file", file);
    if (options_.png) o.Add("png", png);
    o.Add("lyapunov", s.lyap).Add("dimension", s.dim).Add("candidate", candidate).Add("iterations", iterations);
    if (options_.show_job) o.Add("job", job_);
    lines_.Record(o.str());
  } else {
    std::string line = s.code + "  " + (file.empty() ? std::string("(not saved)") : file);
    if (options_.png) line += "  " + (png.empty() ? std::string("(no png)") : png);
    line += "  lyapunov " + Fixed(s.lyap, 6) + "  dimension " + Fixed(s.dim, 6) + "  candidate " +
            std::to_string(candidate);
    if (options_.show_job) line += "  job " + std::to_string(job_);
    lines_.Record(line);
  }
  // The finds stay on the terminal: the exit no longer clears it.
  if (lines_.out_is_terminal()) console_.KeepScreen();
  board_.SetLastFind(s.code);
  board_.job(job_).accepted.store(ctx.stats.accepted, std::memory_order_relaxed);

  // The last find of a counted run is looked at too, before the run ends.
  if (options_.pause_seconds > 0 && PauseWatching(options_.pause_seconds, pause_sources_)) return false;
  return !(options_.quota && ctx.stats.accepted >= *options_.quota);
}

}  // namespace ifs::app
