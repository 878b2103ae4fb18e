#include "sdl/sdl_window.h"

#include "sdl/foreign_leaks.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace ifs {
namespace {

constexpr int kWidth = Screen::kWidth;
constexpr int kHeight = Screen::kHeight;
constexpr int kRun = 8;  // pixels compared and converted together
static_assert(kWidth % kRun == 0);
constexpr int kPitch = kWidth * int(sizeof(std::uint32_t));
// How often the window thread looks at the window's events while it is open.
constexpr auto kEventInterval = std::chrono::milliseconds(5);

// Video drivers that SDL falls back to when there is no window system: they
// draw where nobody sees it, or take over the whole console.
bool IsWindowSystem(std::string_view driver) {
  return !(driver == "offscreen" || driver == "dummy" || driver == "evdev" || driver == "KMSDRM");
}

// The BIOS scan codes of the function and cursor keys, which the keyboard
// buffer holds behind a NUL.
char ScanCode(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_F1:
      return 0x3B;
    case SDLK_F2:
      return 0x3C;
    case SDLK_F3:
      return 0x3D;
    case SDLK_F4:
      return 0x3E;
    case SDLK_F5:
      return 0x3F;
    case SDLK_F6:
      return 0x40;
    case SDLK_F7:
      return 0x41;
    case SDLK_F8:
      return 0x42;
    case SDLK_F9:
      return 0x43;
    case SDLK_F10:
      return 0x44;
    case SDLK_F11:
      return char(0x85);
    case SDLK_F12:
      return char(0x86);
    case SDLK_HOME:
      return 0x47;
    case SDLK_UP:
      return 0x48;
    case SDLK_PAGEUP:
      return 0x49;
    case SDLK_LEFT:
      return 0x4B;
    case SDLK_RIGHT:
      return 0x4D;
    case SDLK_END:
      return 0x4F;
    case SDLK_DOWN:
      return 0x50;
    case SDLK_PAGEDOWN:
      return 0x51;
    case SDLK_INSERT:
      return 0x52;
    case SDLK_DELETE:
      return 0x53;
    default:
      return 0;
  }
}

// The keystroke a key press leaves in the keyboard buffer; nothing for the
// shift keys and the locks, which leave none.
KeyPress KeyFrom(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return {};
    default:
      break;
  }
  if (const char scan = ScanCode(key.sym); scan != 0) return KeyPress::Extended(scan);
  if (key.sym > 0 && key.sym < 128) {
    char c = char(key.sym);
    if ((key.mod & KMOD_CTRL) != 0 && c >= 'a' && c <= 'z') return KeyPress::Char(char(c - 'a' + 1));
    if ((key.mod & (KMOD_SHIFT | KMOD_CAPS)) != 0 && c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return KeyPress::Char(c);
  }
  // Any other key still ends the search.
  return KeyPress::Extended(char(key.scancode & 0x7F));
}

std::uint32_t Argb(const PaletteEntry& e) {
  return 0xFF000000u | std::uint32_t(EightBit(e.red)) << 16 | std::uint32_t(EightBit(e.green)) << 8 |
         std::uint32_t(EightBit(e.blue));
}

}  // namespace

std::string WindowTitle(const WindowStatus& status) {
  std::string title = "ifs-search - " + std::to_string(status.candidates) + " candidates, " +
                      std::to_string(status.accepted) + " accepted";
  if (!status.last_code.empty()) title += ", last " + status.last_code;
  return title;
}

SdlWindow::SdlWindow(const Screen& screen, Pacing pacing)
    : screen_(screen),
      pacing_(pacing),
      pixels_(std::size_t(kWidth) * kHeight, 0),
      shown_(std::size_t(kWidth) * kHeight, 0),
      argb_(std::size_t(kWidth) * kHeight, 0) {
  handed_.pixels.assign(std::size_t(kWidth) * kHeight, 0);
}

SdlWindow::~SdlWindow() {
  if (!thread_.joinable()) return;
  Run(Command::kQuit);
  thread_.join();
}

// ---- The search's side ----

bool SdlWindow::Available() {
  if (probed_) return available_;
  probed_ = true;
  thread_ = std::thread(&SdlWindow::WindowThread, this);
  {
    std::unique_lock lock(mutex_);
    wake_search_.wait(lock, [this] { return request_.probed; });
    available_ = request_.ok;
    why_not_ = request_.error;
  }
  // Without a window system the thread has nothing to do and has ended.
  if (!available_) thread_.join();
  return available_;
}

bool SdlWindow::EnterGraphics() {
  if (!Available()) return false;
  if (open_) return true;
  {
    std::lock_guard lock(mutex_);
    HandOverLocked();
    title_sent_ = WindowTitle(status_ ? status_() : WindowStatus{});
    handed_.title = title_sent_;
    handed_.title_ready = true;
  }
  Run(Command::kOpen);
  std::lock_guard lock(mutex_);
  open_ = request_.ok;
  if (!open_) why_not_ = request_.error;
  last_title_ = std::chrono::steady_clock::now();
  return open_;
}

void SdlWindow::LeaveGraphics() {
  if (!open_) return;
  Run(Command::kClose);
  open_ = false;
}

void SdlWindow::Run(Command command) {
  std::unique_lock lock(mutex_);
  request_.command = command;
  wake_window_.notify_one();
  wake_search_.wait(lock, [this] { return request_.command == Command::kNone; });
}

void SdlWindow::HandOverLocked() {
  std::memcpy(handed_.pixels.data(), screen_.Pixels().data(), handed_.pixels.size());
  handed_.registers = screen_.Registers();
  handed_.frame_ready = true;
  handed_generation_ = screen_.Generation();
  last_frame_ = std::chrono::steady_clock::now();
}

KeyPress SdlWindow::TakeKey() {
  if (!open_) return {};
  std::lock_guard lock(mutex_);
  return std::exchange(key_, KeyPress{});
}

void SdlWindow::PresentIfDue() {
  if (!open_) return;
  const auto now = std::chrono::steady_clock::now();
  bool wake = false;
  if (status_ && now - last_title_ >= pacing_.title) {
    last_title_ = now;
    std::string title = WindowTitle(status_());
    if (title != title_sent_) {
      std::lock_guard lock(mutex_);
      handed_.title = title;
      handed_.title_ready = true;
      title_sent_ = std::move(title);
      wake = true;
    }
  }
  if (screen_.Generation() != handed_generation_ && now - last_frame_ >= pacing_.frame) {
    std::lock_guard lock(mutex_);
    // While the window is still busy with the last frame, a later pump
    // hands over the newest one instead.
    if (!handed_.presenting) {
      HandOverLocked();
      wake = true;
    }
  }
  if (wake) wake_window_.notify_one();
}

// ---- The window thread's side: all of SDL's video happens here ----

// What the window thread took over, under the lock, to do: a command, or
// a new frame or title to show (the frame is in pixels_ and registers_).
struct SdlWindow::Work {
  Command command = Command::kNone;
  bool new_frame = false;
  bool new_title = false;
  std::string title;
};

void SdlWindow::WindowThread() {
  if (!Probe()) return;
  for (;;) {
    const Work work = WaitForWork();
    if (work.command == Command::kNone) {
      Show(work);
    } else if (!Carry(work.command)) {
      return;
    }
  }
}

// Sets up SDL's video and says whether it is a real window system; the
// thread has nothing more to do when it is not.
bool SdlWindow::Probe() {
  {
    [[maybe_unused]] const ForeignLeaksIgnored libdbus;
    video_ = std::make_unique<SdlSubsystem>(SDL_INIT_VIDEO);
  }
  bool ok = false;
  std::string why;
  if (!video_->ok()) {
    why = video_->error();
  } else if (const char* driver = SDL_GetCurrentVideoDriver(); driver == nullptr || !IsWindowSystem(driver)) {
    why = std::string("SDL offers only its ") + (driver != nullptr ? driver : "null") + " video driver";
  } else {
    ok = true;
  }
  if (!ok) video_.reset();
  {
    std::lock_guard lock(mutex_);
    request_.probed = true;
    request_.ok = ok;
    request_.error = why;
  }
  wake_search_.notify_all();
  return ok;
}

// Waits for a command, a frame or a title (while the window is open, at
// most an event interval, for its events), and takes it over.
SdlWindow::Work SdlWindow::WaitForWork() {
  std::unique_lock lock(mutex_);
  const auto any = [this] { return request_.command != Command::kNone || handed_.frame_ready || handed_.title_ready; };
  if (window_ != nullptr) {
    wake_window_.wait_for(lock, kEventInterval, any);
  } else {
    wake_window_.wait(lock, any);
  }
  Work work;
  work.command = request_.command;
  if (work.command != Command::kNone) return work;
  if (handed_.frame_ready) {
    pixels_.swap(handed_.pixels);
    registers_ = handed_.registers;
    handed_.frame_ready = false;
    handed_.presenting = true;
    work.new_frame = true;
  }
  if (handed_.title_ready) {
    work.title = std::move(handed_.title);
    handed_.title_ready = false;
    work.new_title = true;
  }
  return work;
}

// Opens or closes the window (and with kQuit lets SDL's video go), then
// answers the search. Returns false after kQuit.
bool SdlWindow::Carry(Command command) {
  bool done = true;
  std::string error;
  if (command == Command::kOpen) {
    [[maybe_unused]] const ForeignLeaksIgnored gl_driver;  // the window and its renderer
    done = Open();
    if (!done) error = SDL_GetError();
  } else {
    Close();
    if (command == Command::kQuit) video_.reset();
  }
  Answer(done, std::move(error));
  return command != Command::kQuit;
}

void SdlWindow::Answer(bool ok, std::string error) {
  {
    std::lock_guard lock(mutex_);
    request_.command = Command::kNone;
    request_.ok = ok;
    request_.error = std::move(error);
  }
  wake_search_.notify_all();
}

// The window's events (the first key goes to the search), the new title,
// and the new frame or a repaint.
void SdlWindow::Show(const Work& work) {
  if (window_ != nullptr) {
    if (const KeyPress key = TakeEvents(); !key.empty()) {
      std::lock_guard lock(mutex_);
      if (key_.empty()) key_ = key;
    }
    if (work.new_title) SDL_SetWindowTitle(window_, work.title.c_str());
    if (work.new_frame || repaint_) {
      [[maybe_unused]] const ForeignLeaksIgnored gl_driver;  // it sets itself up at the first frame
      Present(work.new_frame);
    }
  }
  if (work.new_frame) {
    std::lock_guard lock(mutex_);
    handed_.presenting = false;
  }
}

bool SdlWindow::Open() {
  // Sharp pixels when the window is scaled. No waiting for the display's
  // refresh either: the search's frames set the pace.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  window_ = SDL_CreateWindow("ifs-search", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight,
                             SDL_WINDOW_RESIZABLE);
  if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ != nullptr) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
  }
  if (texture_ == nullptr) {
    Close();
    return false;
  }
  // The picture keeps its 4:3 shape in any window size, with black bars.
  SDL_RenderSetLogicalSize(renderer_, kWidth, kHeight);
  SDL_StopTextInput();
  send_all_ = true;
  return true;
}

void SdlWindow::Close() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  repaint_ = false;
}

KeyPress SdlWindow::TakeEvents() {
  KeyPress key;
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    KeyPress k;
    if (e.type == SDL_KEYDOWN) {
      k = KeyFrom(e.key.keysym);
    } else if (e.type == SDL_QUIT) {
      k = KeyPress::Char('\x1b');
    } else if (e.type == SDL_WINDOWEVENT) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          k = KeyPress::Char('\x1b');
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
          repaint_ = true;
          break;
        default:
          break;
      }
    }
    if (key.empty()) key = k;
  }
  return key;
}

void SdlWindow::Present(bool new_frame) {
  if (new_frame) {
    if (send_all_ || registers_ != shown_registers_) {
      SendAll();
    } else {
      SendChanges();
    }
  }
  repaint_ = false;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void SdlWindow::SendAll() {
  send_all_ = false;
  shown_registers_ = registers_;
  for (std::size_t k = 0; k < colours_.size(); ++k) colours_[k] = Argb(shown_registers_[k]);
  shown_ = pixels_;
  for (std::size_t k = 0; k < shown_.size(); ++k) argb_[k] = colours_[shown_[k]];
  SDL_UpdateTexture(texture_, nullptr, argb_.data(), kPitch);
}

void SdlWindow::SendChanges() {
  int first = kHeight, last = -1;
  for (int y = 0; y < kHeight; ++y) {
    const std::size_t row = std::size_t(y) * kWidth;
    const std::uint8_t* now = pixels_.data() + row;
    std::uint8_t* was = shown_.data() + row;
    std::uint32_t* out = argb_.data() + row;
    bool dirty = false;
    for (int x = 0; x < kWidth; x += kRun) {
      std::uint64_t a, b;
      std::memcpy(&a, now + x, kRun);
      std::memcpy(&b, was + x, kRun);
      if (a == b) continue;
      for (int k = x; k < x + kRun; ++k) out[k] = colours_[now[k]];
      std::memcpy(was + x, now + x, kRun);
      dirty = true;
    }
    if (dirty) {
      first = std::min(first, y);
      last = y;
    }
  }
  if (last < first) return;
  const SDL_Rect rows{0, first, kWidth, last - first + 1};
  SDL_UpdateTexture(texture_, &rows, argb_.data() + std::size_t(first) * kWidth, kPitch);
}

KeyPress SdlWindowEvents::Pump() {
  const KeyPress key = window_.TakeKey();
  window_.PresentIfDue();
  return key;
}

}  // namespace ifs
