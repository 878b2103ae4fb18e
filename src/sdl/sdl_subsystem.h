#pragma once
// SDL keeps its own process-wide state. Each part of the window backend that
// needs a piece of it (video for the window, audio for the speaker) holds one
// of these for as long as it uses it; the last one to go shuts SDL down.

#include <cstdint>
#include <string>

namespace ifs {

class SdlSubsystem {
 public:
  // `flags` as for SDL_InitSubSystem (SDL_INIT_VIDEO, SDL_INIT_AUDIO).
  explicit SdlSubsystem(std::uint32_t flags);
  ~SdlSubsystem();
  SdlSubsystem(const SdlSubsystem&) = delete;
  SdlSubsystem& operator=(const SdlSubsystem&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  std::uint32_t flags_;
  bool ok_ = false;
  std::string error_;
};

// The libraries behind SDL's drivers describe on stderr every display and
// sound device they fail to open; where there is none that is a screenful.
// While one of these lives their messages are dropped (SDL's own reason is
// still there to report).
class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

}  // namespace ifs
