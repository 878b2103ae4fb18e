#pragma once
// The command-line options of a picture's look (poster/picture_look.h) that
// render, film and export share, each declared once with its check, and the
// one reading of them into the look. A command starts from its defaults
// (a poster's, or a film's) and passes only the words that differ (what
// its --jobs leaves unchanged, what its --seed measures); the rest is the
// same for all of them.

#include <CLI/CLI.hpp>

#include <atomic>
#include <cstdint>
#include <string>

#include "app/poster_options.h"
#include "poster/picture_look.h"

namespace ifs::app {

// The look's options as given: the numbers bound straight to the look's
// fields, the rest as text until ReadLook reads it.
struct LookOptions {
  explicit LookOptions(const PictureLook& defaults);

  PictureLook look;    // --points, --supersample, --seed, --colour-speed, --gamma, ... as given
  std::string size;    // --size WIDTHxHEIGHT
  std::string frame;   // --frame P|all
  std::string colour;  // --colour run|map
  std::string palette;  // --palette; "": the look's own for its colouring (DefaultPaletteFor)
  std::string palette_file = kDefaultPaletteFile;
  std::string background;  // --background RRGGBB|transparent
};

// What a command's look may be beyond the checks every look has.
struct LookRules {
  bool drawn = true;        // drawn here, so its cells must fit (a genome's are the flame renderer's)
  bool transparent = true;  // --background transparent: an RGBA picture
  bool map_only = false;    // coloured by map whatever --colour (a genome's colours are its maps')
};

// The look the options describe: --size and the cells it makes, --frame,
// --colour, --palette (a palette file read until `stop`) and --background,
// each checked once, with one message; false with it in `why`.
bool ReadLook(const LookOptions& options, const LookRules& rules, const std::atomic<bool>* stop, PictureLook& look,
              std::string& why);

// --size WIDTHxHEIGHT; `tail` follows the limits ("" or " (even for MP4)").
void AddSizeOption(CLI::App& sub, LookOptions& look, const char* noun, const char* tail = "");
// --frame P|all, in the command's words.
void AddFrameOption(CLI::App& sub, LookOptions& look, const char* help);
// --points (in the command's words) and --supersample.
void AddPointsOptions(CLI::App& sub, LookOptions& look, const char* points_help);
// --jobs; `unchanged` says what does not depend on it ("The image does not depend on it").
void AddThreadsOption(CLI::App& sub, unsigned& threads, const char* unchanged);
// --seed, in the command's words.
void AddSeedOption(CLI::App& sub, LookOptions& look, const char* help);
// --colour (with its help, which says the default), --colour-speed, --palette and --palette-file.
void AddColourOptions(CLI::App& sub, LookOptions& look, const char* colour_help);
// --colour-speed, --palette and --palette-file, for a picture coloured by map alone.
void AddMapColourOptions(CLI::App& sub, LookOptions& look);
// --gamma, --vibrancy, --brightness, --background and --estimator; the
// brightness's and the background's help in the command's words.
void AddToneOptions(CLI::App& sub, LookOptions& look, const char* brightness_help, const char* background_help);

}  // namespace ifs::app
