#pragma once
// The command-line options that render, film and export share, each
// declared once with its check. A command passes the words that differ
// (what its --jobs leaves unchanged, what its --seed measures); the rest is
// the same for all of them.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

#include "app/poster_options.h"

namespace ifs::app {

// The palette and the colour coordinate's speed.
struct ColourArgs {
  std::string colour;  // "run" or "map"; export colours by map alone
  double colour_speed = 0.5;
  std::string palette = kSearchPaletteName;
  std::string palette_file = kDefaultPaletteFile;
};

// How the density of the points becomes brightness.
struct ToneArgs {
  double gamma = 2.2;
  double vibrancy = 1;
  double brightness = 0;  // 0: relative to the densest cell
  std::string background = "000000";
  double estimator = 0;
};

// --size WIDTHxHEIGHT; `tail` follows the limits ("" or " (even for MP4)").
void AddSizeOption(CLI::App& sub, std::string& size, const char* noun, const char* tail = "");
// --frame P|all, in the command's words.
void AddFrameOption(CLI::App& sub, std::string& frame, const char* help);
// --points (in the command's words) and --supersample.
void AddPointsOptions(CLI::App& sub, std::uint64_t& points, int& supersample, const char* points_help);
// --jobs; `unchanged` says what does not depend on it ("The image does not depend on it").
void AddJobsOption(CLI::App& sub, unsigned& jobs, const char* unchanged);
// --seed, in the command's words.
void AddSeedOption(CLI::App& sub, std::uint64_t& seed, const char* help);
// --colour (with its help, which says the default), --colour-speed, --palette and --palette-file.
void AddColourOptions(CLI::App& sub, ColourArgs& colour, const char* colour_help);
// --colour-speed, --palette and --palette-file, for a picture coloured by map alone.
void AddMapColourOptions(CLI::App& sub, ColourArgs& colour);
// --gamma, --vibrancy, --brightness, --background and --estimator; the
// brightness's and the background's help in the command's words.
void AddToneOptions(CLI::App& sub, ToneArgs& tone, const char* brightness_help, const char* background_help);

}  // namespace ifs::app
