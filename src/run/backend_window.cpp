// The backend of a build with the window library: a window on the display
// with its keys and the sound card as the speaker, or the in-memory screen
// where there is no display.

#include <cstdio>
#include <cstdlib>

#include "platform/visible_text.h"
#include "run/backend.h"
#include "sdl/sdl_speaker.h"
#include "sdl/sdl_window.h"

namespace ifs {

bool DisplayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

Backend MakeBackend(const BackendOptions& options, Screen& screen, const std::string& output_dir) {
  Backend backend;
  if (options.choice == BackendChoice::kHeadless) {
    backend.speaker = std::make_unique<SilentSpeaker>();
    return backend;
  }
  auto window = std::make_unique<SdlWindow>(screen);
  if (!window->Available()) {
    backend.speaker = std::make_unique<SilentSpeaker>();
    if (options.choice == BackendChoice::kWindow) {
      // The adapter detection meets the window's "no": the search prints
      // its message and ends.
      screen.AttachDisplay(window.get());
      backend.display = std::move(window);
    } else {
      std::fprintf(stderr, "ifs-search: no display for a window (%s); drawing in memory, images go to %s\n",
                   window->why_not().c_str(), Visible(output_dir).c_str());
    }
    return backend;
  }

  SdlWindow* shown = window.get();
  std::string why;
  std::unique_ptr<SdlSpeaker> speaker = options.quiet ? nullptr : SdlSpeaker::Open(why);
  if (speaker) {
    // The caption of a find appears while its beep holds the search.
    speaker->SetWhileHolding([shown] { shown->PresentIfDue(); });
    backend.speaker = std::move(speaker);
  } else {
    backend.speaker = std::make_unique<SilentSpeaker>();
  }
  backend.events = std::make_unique<SdlWindowEvents>(*shown);
  backend.follow = [shown](const SearchContext& ctx, const RunBoard& board) {
    // The whole run's counts where it has more searches than the one shown.
    shown->SetStatusReader([&ctx, &board] {
      if (board.jobs() < 2) return WindowStatus{ctx.stats.candidates, ctx.stats.accepted, board.LastFind()};
      const RunBoard::Totals all = board.Sum();
      return WindowStatus{all.candidates, all.accepted, board.LastFind()};
    });
  };
  screen.AttachDisplay(shown);
  backend.display = std::move(window);
  return backend;
}

}  // namespace ifs
