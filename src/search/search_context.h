#pragma once
// One search: its state record, its random generator, the platform it draws
// on and what it has counted so far. Tests and parallel workers create as
// many as they like; nothing is shared between two contexts unless the
// caller hands both the same platform object.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "output/image_saver.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/speaker.h"
#include "search/form_measures.h"
#include "search/search_listener.h"
#include "search/search_stats.h"
#include "state/random.h"
#include "state/search_state.h"
#include "steps/judgement.h"

namespace ifs {

// The devices a search runs on; they belong to the caller and outlive the
// search.
struct Platform {
  Screen& screen;
  Keyboard& keyboard;
  Speaker& speaker;
  Console& console;
  ImageSaver& images;  // where the finds' images are written
};

// The files a search writes of each find besides its PCX file.
struct FindFiles {
  bool png = false;    // <code>.png, the same screen with the find's texts (--png)
  bool thumb = false;  // thumbs/<code>.png, its thumbnail (--gallery)
};

struct SearchOptions {
  // The seed; by default the clock's seconds since midnight at start-up.
  std::optional<std::uint64_t> seed;
  // Which stream of that seed this search draws from (parallel workers).
  unsigned stream = 0;
  // Its place among the searches of the whole run, the parts of a sharded
  // one together (its records' "job").
  unsigned job = 0;
  // Where the images go; the current directory by default.
  std::filesystem::path output_dir;
  FindFiles files;
  // The bounds of the dimension and Lyapunov test.
  Thresholds thresholds;
  // The least measures of form a find must have to be kept.
  FormMinimums form_minimums;
  // Whether every find's form is measured at its acceptance (off only to
  // see what the measures cost: its form is then left unmeasured).
  bool measure_form = true;
};

struct SearchContext {
  SearchContext(Platform platform_in, SearchOptions options_in = {})
      : platform(platform_in), options(std::move(options_in)) {}

  SearchState s;
  Random rng;
  Platform platform;
  SearchOptions options;
  SearchStats stats;
  SearchListener* listener = nullptr;
  std::uint64_t seed = 0;  // the seed in use, once the search has started
  FormMeasures form;       // of the candidate accepted last, made at its acceptance
  bool stop = false;       // set to end the search at the next key test
};

// The iterations a search has run so far, its current candidate's included
// (n counts one past the iterations done).
inline std::uint64_t IterationsSoFar(const SearchContext& ctx) {
  const double n = ctx.s.n;
  return ctx.stats.iterations + (n >= 1 ? std::uint64_t(n) - 1 : 0);
}

}  // namespace ifs
