#include "app/picture_options.h"

#include <cstdio>

#include "app/number_check.h"
#include "plan/run_plan.h"
#include "platform/visible_text.h"
#include "state/code.h"

namespace ifs::app {
namespace {

// A look's number checked against its range (poster/picture_look.h), and
// the range in words: "0.1 to 10".
CLI::Validator InRange(const LookRange& range) { return RealRange(range.least, range.most); }
std::string RangeWords(const LookRange& range) {
  char words[64];
  std::snprintf(words, sizeof words, "%g to %g", range.least, range.most);
  return words;
}

void AddPaletteOptions(CLI::App& sub, LookOptions& o) {
  sub.add_option("--palette", o.palette,
                 PalettePhrase() + " (default: " + kDefaultPaletteName + " by map, " + kSearchPaletteName + " by run)");
  sub.add_option("--palette-file", o.palette_file, "Flame palette file for a --palette number")->capture_default_str();
}

void AddColourSpeedOption(CLI::App& sub, LookOptions& o, const char* tail) {
  sub.add_option("--colour-speed", o.look.colour_speed,
                 "How far each map moves the colour coordinate toward its end (" +
                     RangeWords(PictureLook::kColourSpeed) + tail + ")")
      ->capture_default_str()
      ->check(InRange(PictureLook::kColourSpeed));
}

}  // namespace

LookOptions::LookOptions(const PictureLook& defaults)
    : look(defaults),
      size(std::to_string(defaults.width) + "x" + std::to_string(defaults.height)),
      frame(FrameShareText(defaults.frame_share)),
      colour(defaults.map_colouring ? "map" : "run"),
      background(BackgroundText(defaults.background)) {}

bool ReadLook(const LookOptions& o, const LookRules& rules, const std::atomic<bool>* stop, PictureLook& look,
              std::string& why) {
  look = o.look;
  if (!PosterSize(o.size, look.width, look.height, why)) return false;
  if (rules.drawn && !CellsFit(look, why)) return false;
  look.map_colouring = rules.map_only || o.colour == "map";
  const std::string name = o.palette.empty() ? DefaultPaletteFor(look.map_colouring) : o.palette;
  std::optional<PosterPalette> palette = ChoosePalette(name, o.palette_file, look.map_colouring, why, stop);
  if (!palette) return false;
  look.palette = std::move(*palette);
  const std::optional<Background> background = ParseBackground(o.background);
  if (!background || (background->transparent && !rules.transparent)) {
    why = std::string("--background must be a colour RRGGBB in hex, such as 102040") +
          (rules.transparent ? ", or \"transparent\"" : "") + ", not " + Quoted(o.background);
    return false;
  }
  look.background = *background;
  return PosterFrameShare(o.frame, look.frame_share, why);
}

void AddSizeOption(CLI::App& sub, LookOptions& o, const char* noun, const char* tail) {
  sub.add_option("--size", o.size,
                 std::string(noun) + " size in pixels, WIDTHxHEIGHT, each side 1 to " + std::to_string(kMaxSide) + tail)
      ->capture_default_str();
}

void AddFrameOption(CLI::App& sub, LookOptions& o, const char* help) {
  sub.add_option("--frame", o.frame, help)->capture_default_str();
}

void AddPointsOptions(CLI::App& sub, LookOptions& o, const char* points_help) {
  sub.add_option("--points", o.look.points, points_help)->capture_default_str()->check(WholeRange(1, kMaxPoints));
  sub.add_option("--supersample", o.look.supersample,
                 "Cells per pixel along each side, K (1 to " + std::to_string(kMaxSupersample) + "), box-filtered")
      ->capture_default_str()
      ->check(WholeRange(1, kMaxSupersample));
}

void AddThreadsOption(CLI::App& sub, unsigned& threads, const char* unchanged) {
  sub.add_option("--jobs", threads, std::string("Threads; 0 for one per core this process may use. ") + unchanged)
      ->capture_default_str()
      ->check(WholeRange(0, kMaxJobs));
}

void AddSeedOption(CLI::App& sub, LookOptions& o, const char* help) {
  sub.add_option("--seed", o.look.seed, help)->capture_default_str()->check(SeedNumber());
}

void AddColourOptions(CLI::App& sub, LookOptions& o, const char* colour_help) {
  sub.add_option("--colour", o.colour, colour_help)->capture_default_str()->check(OneOf({"run", "map"}));
  AddColourSpeedOption(sub, o, "; --colour map");
  AddPaletteOptions(sub, o);
}

void AddMapColourOptions(CLI::App& sub, LookOptions& o) {
  AddPaletteOptions(sub, o);
  AddColourSpeedOption(sub, o, "");
}

void AddToneOptions(CLI::App& sub, LookOptions& o, const char* brightness_help, const char* background_help) {
  sub.add_option("--gamma", o.look.gamma, "Gamma of the brightness curve (" + RangeWords(PictureLook::kGamma) + ")")
      ->capture_default_str()
      ->check(InRange(PictureLook::kGamma));
  sub.add_option("--vibrancy", o.look.vibrancy,
                 "1: the hue kept at the brightness of the density; 0: each channel gamma-corrected alone")
      ->capture_default_str()
      ->check(InRange(PictureLook::kVibrancy));
  sub.add_option("--brightness", o.look.brightness, brightness_help)->check(InRange(PictureLook::kBrightness));
  sub.add_option("--background", o.background, background_help)->capture_default_str();
  sub.add_option("--estimator", o.look.estimator,
                 "Density estimation: kernel radius R in pixels at one point (" + RangeWords(PictureLook::kEstimator) +
                     "; 0 = off)")
      ->capture_default_str()
      ->check(InRange(PictureLook::kEstimator));
}

}  // namespace ifs::app
