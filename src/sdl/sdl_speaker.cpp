#include "sdl/sdl_speaker.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>
#include <thread>

#include "platform/clock.h"

namespace ifs {
namespace {

constexpr double kSlice = 0.01;  // seconds between two calls of the holder's work

}  // namespace

std::unique_ptr<SdlSpeaker> SdlSpeaker::Open(std::string& why) {
  std::unique_ptr<SdlSpeaker> speaker(new SdlSpeaker);
  speaker->audio_ = std::make_unique<SdlSubsystem>(SDL_INIT_AUDIO);
  if (!speaker->audio_->ok()) {
    why = speaker->audio_->error();
    return nullptr;
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  if (driver == nullptr || std::string_view(driver) == "dummy") {
    why = "no sound device";
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = &SdlSpeaker::Callback;
  want.userdata = speaker.get();
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the device wants.
  {
    QuietStderr quiet;
    speaker->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  if (speaker->device_ == 0) {
    why = SDL_GetError();
    return nullptr;
  }
  speaker->buffer_samples_ = have.samples;
  SDL_PauseAudioDevice(speaker->device_, 0);
  return speaker;
}

SdlSpeaker::~SdlSpeaker() {
  if (device_ == 0) return;
  Drain();
  SDL_CloseAudioDevice(device_);
}

void SdlSpeaker::Drain() {
  const double until = MonotonicSeconds() + 1.0;
  while ((queue_.size() > 0 || sounding_.load()) && MonotonicSeconds() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // What the callback last produced still has to leave the device.
  std::this_thread::sleep_for(std::chrono::duration<double>(2.0 * buffer_samples_ / kSampleRate));
}

void SdlSpeaker::Beep() {
  queue_.Push(kBeepTone);
  const double until = MonotonicSeconds() + BeepHoldSeconds(SecondsSinceMidnight());
  for (double t = MonotonicSeconds(); t < until; t = MonotonicSeconds()) {
    if (while_holding_) while_holding_();
    std::this_thread::sleep_for(std::chrono::duration<double>(std::min(kSlice, until - t)));
  }
}

void SdlSpeaker::PlayTone(std::int16_t frequency, double ticks) {
  if (const auto tone = MakeTone(frequency, ticks)) queue_.Push(*tone);
}

void SdlSpeaker::Callback(void* self, std::uint8_t* stream, int bytes) {
  static_cast<SdlSpeaker*>(self)->Fill(reinterpret_cast<std::int16_t*>(stream), bytes / int(sizeof(std::int16_t)));
}

void SdlSpeaker::Fill(std::int16_t* out, int count) {
  const auto level = static_cast<std::int16_t>(std::lround(kVolume * 32767));
  for (int k = 0; k < count;) {
    if (left_ == 0) {
      const auto tone = queue_.TryPop();
      if (!tone) {
        sounding_.store(false);
        std::fill(out + k, out + count, std::int16_t{0});
        return;
      }
      sounding_.store(true);
      left_ = std::max<std::int64_t>(1, std::llround(tone->Seconds() * kSampleRate));
      step_ = tone->Hz() / kSampleRate;
      phase_ = 0;
    }
    const int n = int(std::min<std::int64_t>(left_, count - k));
    for (int j = 0; j < n; ++j) {
      out[k + j] = phase_ < 0.5 ? level : std::int16_t(-level);
      phase_ += step_;
      if (phase_ >= 1.0) phase_ -= 1.0;
    }
    k += n;
    left_ -= n;
  }
  // The buffer ended inside a tone, or right at its end: the next call
  // goes on (or finds the queue empty).
  sounding_.store(true);
}

}  // namespace ifs
