#include "sdl/sdl_subsystem.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

namespace ifs {

QuietStderr::QuietStderr() : saved_(dup(STDERR_FILENO)) {
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  if (null >= 0) close(null);
}

QuietStderr::~QuietStderr() {
  if (saved_ < 0) return;
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}

SdlSubsystem::SdlSubsystem(std::uint32_t flags) : flags_(flags) {
  // The search watches SIGINT and SIGTERM itself; SDL must not turn them
  // into quit events behind its back.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  QuietStderr quiet;
  ok_ = SDL_InitSubSystem(flags_) == 0;
  if (!ok_) error_ = SDL_GetError();
}

SdlSubsystem::~SdlSubsystem() {
  if (ok_) SDL_QuitSubSystem(flags_);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

}  // namespace ifs
