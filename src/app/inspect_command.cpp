// `ifs-search inspect CODE`: one system, run as the search runs a candidate.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <optional>

#include "app/command.h"
#include "app/file_extension.h"
#include "app/number_check.h"
#include "app/output_folder.h"
#include "drawing/captions.h"
#include "drawing/palette.h"
#include "drawing/plot_window.h"
#include "output/json.h"
#include "output/pcx_file.h"
#include "output/png_file.h"
#include "plan/search_plan.h"
#include "platform/clock.h"
#include "platform/signal_watch.h"
#include "platform/visible_text.h"
#include "search/find_texts.h"
#include "search/inspection.h"
#include "search/picks.h"
#include "search/replay.h"
#include "state/code.h"
#include "steps/new_candidate.h"

namespace ifs::app {
namespace {

// How far a replay looks for the code before it gives up: a long run of
// one search draws some ten candidates per find.
constexpr std::uint64_t kDefaultReplayCandidates = 1'000'000;

struct InspectOptions {
  std::string code;
  bool no_reject = false;
  std::uint64_t iterations = 0;
  std::optional<std::uint64_t> seed;
  std::optional<unsigned> stream;
  std::uint64_t candidates = kDefaultReplayCandidates;
  std::optional<std::string> image;
  bool json = false;
  Picks picks;
};

int RunInspect(const InspectOptions& o) {
  const auto coef = CoefficientsOf(o.code);
  if (!coef) return UsageError(Quoted(o.code) + " is not a code: it must be \"a\" followed by 12 letters from A to Y");
  const std::string image = o.image.value_or("");
  const bool as_png = HasExtension(image, ".png");
  if (o.image) {
    if (!as_png && !HasExtension(image, ".pcx"))
      return UsageError("--image " + Quoted(image) + " must end in .pcx or .png");
    if (std::string why; !UsableOutputFile(image, why)) return UsageError("--image: " + why);
    ClearStaleTemporariesFor(image);
  }

  if (o.stream && !o.seed) return UsageError("--stream needs the --seed of the run that found the code");

  InspectionOptions io;
  io.reject = !o.no_reject;
  io.max_iterations = o.iterations;
  if (std::string why; !PickedThresholds(o.picks, io.thresholds, why)) return UsageError(why);
  io.form_minimums = PickedMinimums(o.picks);

  SignalWatch signals;  // before any thread
  SignalFlag interrupted(signals);
  Screen screen;
  const std::uint64_t seed = o.seed ? *o.seed : std::uint64_t(SecondsSinceMidnight());
  Random rng(seed);
  SearchState s;
  Replay replay;
  if (o.stream) {
    // The search of that stream played again up to the code's candidate.
    replay = ReplayToCandidate(seed, *o.stream, io.thresholds, o.code, o.candidates, s, rng, &interrupted.raised());
    if (signals.Caught()) return Interrupted("inspect", signals.Signal());
    if (!replay.found) {
      std::fprintf(stderr, "ifs-search: inspect: %s is not among the first %llu candidates of stream %u of seed %llu\n",
                   o.code.c_str(), (unsigned long long)replay.candidate, *o.stream, (unsigned long long)seed);
      return kExitFailure;
    }
  } else {
    s.palette = BuildPalette();
    StartCandidate(s, *coef);
  }
  const Inspection r = RunInspection(s, rng, &screen, io);
  // What it found, as a find's fields say it: its numbers, and the measures
  // of its form where they were made.
  Find found;
  found.code = o.code;
  found.seed = seed;
  found.lyapunov = r.lyapunov;
  found.dimension = r.dimension;
  if (r.form) SetFormFields(*r.form, found);

  if (signals.Caught()) return Interrupted("inspect", signals.Signal());
  if (o.image) {
    // A system that fell before its screen was set up still gets a picture:
    // the screen is set up from the box it had, and captioned.
    if (!screen.InGraphics()) SetupScreen(s, screen);
    if (r.verdict != Inspection::Verdict::kAccepted) DrawResultCaption(screen, o.code);
    bool saved = false;
    std::string error;
    if (as_png) {
      saved = WriteScreenPng(screen, image, FindPngTexts(found, "ifs-search", false), error);
    } else {
      saved = SavePcx(screen, 0, 0, screen.GetMaxX(), screen.GetMaxY(), image, &error) == 1;
    }
    if (!saved) {
      std::fprintf(stderr, "ifs-search: could not save %s: %s\n", Quoted(image).c_str(), error.c_str());
      return kExitFailure;
    }
  }

  const std::string verdict = VerdictName(r.verdict);
  if (o.json) {
    JsonObject box;
    box.Add("xmin", r.xmin).Add("xmax", r.xmax).Add("ymin", r.ymin).Add("ymax", r.ymax);
    JsonObject obj;
    obj.Add("code", o.code).Add("verdict", verdict);
    if (!r.reason.empty()) obj.Add("reason", r.reason);
    obj.Add("iterations", r.iterations);
    AddFindReport(found, obj);
    obj.Add("box", box).Add("seed", seed);
    if (o.stream) obj.Add("stream", *o.stream).Add("candidate", replay.candidate);
    std::printf("%s\n", obj.str().c_str());
    return kExitOk;
  }
  std::printf("code        %s\n", o.code.c_str());
  std::printf("verdict     %s%s\n", verdict.c_str(), r.reason.empty() ? "" : (" (" + r.reason + ")").c_str());
  std::printf("iteration   %llu\n", (unsigned long long)r.iterations);
  std::fputs(FindReportLines(found).c_str(), stdout);
  if (r.iterations >= 100) {
    std::printf("box         x %.6g .. %.6g, y %.6g .. %.6g\n", r.xmin, r.xmax, r.ymin, r.ymax);
  } else {
    std::printf("box         (none: the box is collected from iteration 100)\n");
  }
  std::printf("seed        %llu\n", (unsigned long long)seed);
  if (o.stream) std::printf("stream      %u, candidate %llu\n", *o.stream, (unsigned long long)replay.candidate);
  return kExitOk;
}

}  // namespace

void AddInspectCommand(CLI::App& app, Action& action) {
  auto o = std::make_shared<InspectOptions>();
  auto* sub = app.add_subcommand("inspect",
                                 "Run one system given by its code, as the search runs a candidate, "
                                 "and report what became of it");
  sub->add_option("CODE", o->code, "The 13-letter code: \"a\" followed by 12 letters from A to Y")->required();
  sub->add_flag("--no-reject", o->no_reject, "Leave out the dimension and Lyapunov test (escape still ends it)");
  sub->add_option("--iterations", o->iterations, "Run at most N iterations (default: until accepted)")
      ->check(WholeNumber(1));
  sub->add_option("--seed", o->seed, "Seed of the random generator (default: the seconds since midnight)")
      ->check(SeedNumber());
  sub->add_option("--stream", o->stream,
                  "Repeat a find: play the search of this random stream of --seed again (the stream its record "
                  "names) up to the code's candidate, and run it from there, exactly as the search did; without "
                  "it the code runs as the first candidate of a fresh search")
      ->check(WholeRange(0, kMaxStreams - 1));
  sub->add_option("--candidates", o->candidates,
                  "With --stream: give up when the code is not among the first N candidates")
      ->capture_default_str()
      ->check(WholeNumber(1));
  AddPicks(*sub, o->picks);
  sub->add_option("--image", o->image, "Write the 800 x 600 picture with its caption to FILE (.pcx or .png)");
  sub->add_flag("--json", o->json,
                "One JSON object: code, verdict, reason, iterations, " + ReportFieldList() +
                    " (the measures of form when accepted), box, seed (and stream and candidate with --stream)");
  sub->callback([&action, o] { action = [o] { return RunInspect(*o); }; });
}

}  // namespace ifs::app
