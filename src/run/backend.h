#pragma once
// The devices of one interactive search: the in-memory screen always, and a
// window with its keyboard and a speaker where there is a display (and the
// window backend was built), otherwise silence.

#include <functional>
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/speaker.h"
#include "run/run_board.h"

namespace ifs {

enum class BackendChoice {
  kDefault,   // the window when a display is there, otherwise headless
  kWindow,    // the window, or the adapter message when there is none
  kHeadless,  // the in-memory screen only
};

struct BackendOptions {
  BackendChoice choice = BackendChoice::kDefault;
  bool quiet = false;  // no sound at all
};

struct Backend {
  std::unique_ptr<Display> display;     // null when headless
  std::unique_ptr<Speaker> speaker;     // never null
  std::unique_ptr<EventSource> events;  // window events and presenting; may be null
  // The window's title follows the search it shows (candidates, finds, the
  // last code): call it once the search's context exists. Empty when
  // there is no window.
  std::function<void(const SearchContext& ctx, const RunBoard& board)> follow;
};

// Whether a window may be there to show a search: the build has the window
// and a display is named (DISPLAY or WAYLAND_DISPLAY). A run of several
// searches shows one only then (or with --window).
bool DisplayNamed();

// Makes the devices and attaches the display to the screen. With the
// default choice and no display, a one-line note goes to stderr saying so
// and where the images go (`output_dir`).
Backend MakeBackend(const BackendOptions& options, Screen& screen, const std::string& output_dir);

}  // namespace ifs
