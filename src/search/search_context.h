#pragma once
// One search: its state record, its random generator, the platform it draws
// on and what it has counted so far. Tests and parallel workers create as
// many as they like; nothing is shared between two contexts unless the
// caller hands both the same platform object.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/speaker.h"
#include "search/search_stats.h"
#include "state/random.h"
#include "state/search_state.h"

namespace ifs {

// The devices a search runs on; they belong to the caller and outlive the
// search.
struct Platform {
  Screen& screen;
  Keyboard& keyboard;
  Speaker& speaker;
  Console& console;
};

struct SearchContext;

// Told when the search has been seeded, and of every accepted attractor
// after its image is saved and before the two tones are queued. Returning
// false from OnAccepted ends the search, as a key would.
class SearchListener {
 public:
  virtual ~SearchListener() = default;
  virtual void OnStart(SearchContext& ctx) { (void)ctx; }
  virtual bool OnAccepted(SearchContext& ctx) = 0;
};

struct SearchOptions {
  // The seed; by default the clock's seconds since midnight at start-up.
  std::optional<std::uint64_t> seed;
  // Which stream of that seed this search draws from (parallel workers).
  unsigned stream = 0;
  // Where the images go; the current directory by default.
  std::filesystem::path output_dir;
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
  bool stop = false;       // set to end the search at the next key test
};

}  // namespace ifs
