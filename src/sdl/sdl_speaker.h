#pragma once
// The PC speaker through the sound card. The speaker's timer divides its
// 1193182 Hz input clock, so a tone is a square wave at 1193182 / divisor
// Hz; the audio callback plays the queue of 32 tones in the background
// while the search goes on, and silence when the queue is empty.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/speaker.h"
#include "platform/tone.h"
#include "sdl/sdl_subsystem.h"

namespace ifs {

class SdlSpeaker final : public Speaker {
 public:
  static constexpr int kSampleRate = 48000;  // signed 16-bit mono samples
  static constexpr double kVolume = 0.2;     // of full scale

  // Opens the default sound device; null, with the reason in `why`, when
  // there is none (or only SDL's dummy driver, which nobody hears).
  static std::unique_ptr<SdlSpeaker> Open(std::string& why);
  // Lets the tones still queued finish (a second at most), then closes.
  ~SdlSpeaker() override;
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;

  // Sounds the beep, then holds the caller until the 8th timer tick
  // boundary, calling `while_holding` every few milliseconds meanwhile.
  void Beep() override;
  // Queues the tone; waits only when the queue is full.
  void PlayTone(std::int16_t frequency, double ticks) override;

  void SetWhileHolding(std::function<void()> while_holding) { while_holding_ = std::move(while_holding); }

 private:
  SdlSpeaker() = default;
  static void Callback(void* self, std::uint8_t* stream, int bytes);
  // The audio thread's side: fills `count` samples from the queue.
  void Fill(std::int16_t* out, int count);
  void Drain();

  std::unique_ptr<SdlSubsystem> audio_;
  std::uint32_t device_ = 0;
  int buffer_samples_ = 0;
  ToneQueue queue_;
  std::function<void()> while_holding_;

  // Owned by the audio thread once the device runs.
  std::int64_t left_ = 0;  // samples of the current tone still to play
  double step_ = 0;        // cycles per sample of the current tone
  double phase_ = 0;       // position in the current cycle, 0 to 1
  std::atomic<bool> sounding_{false};
};

}  // namespace ifs
