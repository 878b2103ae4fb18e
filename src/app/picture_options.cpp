#include "app/picture_options.h"

#include "app/number_check.h"

namespace ifs::app {
namespace {

void AddPaletteOptions(CLI::App& sub, ColourArgs& colour) {
  sub.add_option("--palette", colour.palette, PalettePhrase())->capture_default_str();
  sub.add_option("--palette-file", colour.palette_file, "Flame palette file for a --palette number")
      ->capture_default_str();
}

}  // namespace

void AddSizeOption(CLI::App& sub, std::string& size, const char* noun, const char* tail) {
  sub.add_option("--size", size,
                 std::string(noun) + " size in pixels, WIDTHxHEIGHT, each side 1 to " + std::to_string(kMaxSide) + tail)
      ->capture_default_str();
}

void AddFrameOption(CLI::App& sub, std::string& frame, const char* help) {
  sub.add_option("--frame", frame, help)->capture_default_str();
}

void AddPointsOptions(CLI::App& sub, std::uint64_t& points, int& supersample, const char* points_help) {
  sub.add_option("--points", points, points_help)
      ->capture_default_str()
      ->check(WholeNumber(1))
      ->check(CLI::Range(std::uint64_t{1}, kMaxPoints));
  sub.add_option("--supersample", supersample, "Cells per pixel along each side, K (1 to 8), box-filtered")
      ->capture_default_str()
      ->check(WholeNumber(1))
      ->check(CLI::Range(1, 8));
}

void AddJobsOption(CLI::App& sub, unsigned& jobs, const char* unchanged) {
  sub.add_option("--jobs", jobs,
                 std::string("Threads; 0 for one per core this process may use. ") + unchanged)
      ->capture_default_str()
      ->check(WholeNumber(0))
      ->check(CLI::Range(0u, 1024u));
}

void AddSeedOption(CLI::App& sub, std::uint64_t& seed, const char* help) {
  sub.add_option("--seed", seed, help)->capture_default_str()->check(SeedNumber());
}

void AddColourOptions(CLI::App& sub, ColourArgs& colour, const char* colour_help) {
  sub.add_option("--colour", colour.colour, colour_help)->capture_default_str()->check(CLI::IsMember({"run", "map"}));
  sub.add_option("--colour-speed", colour.colour_speed,
                 "How far each map moves the colour coordinate toward its end (0 to 1; --colour map)")
      ->capture_default_str()
      ->check(RealRange(0.0, 1.0));
  AddPaletteOptions(sub, colour);
}

void AddMapColourOptions(CLI::App& sub, ColourArgs& colour) {
  AddPaletteOptions(sub, colour);
  sub.add_option("--colour-speed", colour.colour_speed,
                 "How far each map moves the colour coordinate toward its end (0 to 1)")
      ->capture_default_str()
      ->check(RealRange(0.0, 1.0));
}

void AddToneOptions(CLI::App& sub, ToneArgs& tone, const char* brightness_help, const char* background_help) {
  sub.add_option("--gamma", tone.gamma, "Gamma of the brightness curve (0.1 to 10)")
      ->capture_default_str()
      ->check(RealRange(0.1, 10.0));
  sub.add_option("--vibrancy", tone.vibrancy,
                 "1: the hue kept at the brightness of the density; 0: each channel gamma-corrected alone")
      ->capture_default_str()
      ->check(RealRange(0.0, 1.0));
  sub.add_option("--brightness", tone.brightness, brightness_help)->check(RealRange(1e-6, 1e6));
  sub.add_option("--background", tone.background, background_help)->capture_default_str();
  sub.add_option("--estimator", tone.estimator,
                 "Density estimation: kernel radius R in pixels at one point (0 to 20; 0 = off)")
      ->capture_default_str()
      ->check(RealRange(0.0, 20.0));
}

}  // namespace ifs::app
