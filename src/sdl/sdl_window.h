#pragma once
// The window that shows the in-memory screen. It opens when the 800 x 600
// mode is set and closes when the text mode comes back.
//
// The window lives on a thread of its own, which owns everything of SDL's
// video: it pumps the window's events and presents. The search's thread
// only hands it a copy of the screen, from the event pump, at most once per
// display frame and only when the screen has changed (never per point), and
// takes the keystrokes it has seen; so converting, uploading and showing a
// frame, however slow the display, never holds the search. Presenting turns
// the colour indices into a streaming ARGB texture through a table built
// from the 256 six-bit colour registers (times 4, as the saved images scale
// them), converting only the 8-pixel runs that changed since the last frame.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "sdl/sdl_subsystem.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace ifs {

// What the title bar says about the search the window shows.
struct WindowStatus {
  std::uint64_t candidates = 0;
  std::uint64_t accepted = 0;
  std::string last_code;  // empty before the first find
};

// "ifs-search - 12 candidates, 1 accepted, last aMQFJWANCRTKH".
std::string WindowTitle(const WindowStatus& status);

class SdlWindow final : public Display {
 public:
  struct Pacing {
    std::chrono::microseconds frame{16000};   // least time between two frames
    std::chrono::microseconds title{250000};  // least time between two title updates
  };

  explicit SdlWindow(const Screen& screen) : SdlWindow(screen, Pacing{}) {}
  SdlWindow(const Screen& screen, Pacing pacing);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // True only for a real window system: where SDL falls back to drawing
  // off screen (no display at all) there is no adapter.
  bool Available() override;
  bool EnterGraphics() override;
  void LeaveGraphics() override;

  // Why Available() or EnterGraphics() said no.
  const std::string& why_not() const { return why_not_; }
  bool open() const { return open_; }

  // Where the title's figures come from; read on the search's thread a few
  // times a second.
  void SetStatusReader(std::function<WindowStatus()> reader) { status_ = std::move(reader); }

  // The search's side, called from its event pump. A key in the window, or
  // closing it, is a keystroke: the first one seen since the last call.
  KeyPress TakeKey();
  // Hands the window the screen when it has changed and a frame's time has
  // passed; refreshes the title when its time has come.
  void PresentIfDue();

 private:
  enum class Command { kNone, kOpen, kClose, kQuit };

  // The search's side.
  void Run(Command command);
  void HandOverLocked();

  // The window thread's side.
  struct Work;  // what the window thread took over, under the lock, to do
  void WindowThread();
  bool Probe();
  Work WaitForWork();
  bool Carry(Command command);
  void Answer(bool ok, std::string error);
  void Show(const Work& work);
  bool Open();
  void Close();
  KeyPress TakeEvents();
  void Present(bool new_frame);
  void SendAll();
  void SendChanges();

  const Screen& screen_;
  Pacing pacing_;
  std::string why_not_;
  bool probed_ = false;
  bool available_ = false;
  bool open_ = false;
  std::function<WindowStatus()> status_;
  std::uint64_t handed_generation_ = 0;
  std::chrono::steady_clock::time_point last_frame_{};
  std::chrono::steady_clock::time_point last_title_{};
  std::string title_sent_;

  // Shared by the two threads, under `mutex_`: the search's request and
  // the window thread's answer, what the search hands over to be shown,
  // and the key the window saw.
  struct Request {
    Command command = Command::kNone;  // back to kNone once carried out
    bool probed = false;               // the video probe is done
    bool ok = false;                   // how the probe, or the last command, went
    std::string error;                 // and why not
  };
  struct Handover {
    bool frame_ready = false;
    std::vector<std::uint8_t> pixels;
    Palette registers{};
    bool presenting = false;  // the window thread is showing the last frame
    bool title_ready = false;
    std::string title;
  };
  std::mutex mutex_;
  std::condition_variable wake_window_;
  std::condition_variable wake_search_;
  Request request_;
  Handover handed_;
  KeyPress key_;

  // The window thread's own.
  std::unique_ptr<SdlSubsystem> video_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool send_all_ = false;
  bool repaint_ = false;              // exposed or resized: show the texture again
  std::vector<std::uint8_t> pixels_;  // the frame being shown
  Palette registers_{};
  std::vector<std::uint8_t> shown_;  // what the texture holds, as indices
  std::vector<std::uint32_t> argb_;  // and as colours
  Palette shown_registers_{};
  std::array<std::uint32_t, 256> colours_{};

  std::thread thread_;  // last: started when everything above exists
};

// The window's part of the keyboard: pumped every few milliseconds by the
// search (and while it waits), it takes the window's keys and hands over
// frames.
class SdlWindowEvents final : public EventSource {
 public:
  explicit SdlWindowEvents(SdlWindow& window) : window_(window) {}
  // The window goes with its keyboard, whatever state the search ended in.
  ~SdlWindowEvents() override { window_.LeaveGraphics(); }
  KeyPress Pump() override;

 private:
  SdlWindow& window_;
};

}  // namespace ifs
