// ifs-search: hunts strange attractors of two affine maps.

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/signal_watch.h"
#include "platform/speaker.h"
#include "platform/terminal_input.h"
#include "search/search_context.h"
#include "search/search_driver.h"

int main() {
  ifs::SignalWatch signals;
  ifs::TerminalInput terminal;
  ifs::Keyboard keyboard;
  keyboard.AddSource(&terminal);
  keyboard.AddSource(&signals);
  ifs::Screen screen;
  ifs::SilentSpeaker speaker;
  ifs::Console console;
  ifs::SearchContext ctx({&screen, &keyboard, &speaker, &console});
  return ifs::RunSearch(ctx);
}
