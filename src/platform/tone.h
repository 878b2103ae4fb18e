#pragma once
// Tones of the PC speaker: the interval timer divides its 1193182 Hz input
// clock, and durations are counted in 1/32 of a timer tick. The queue holds
// the tones that play in the background, 32 at most.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace ifs {

constexpr double kTimerInputHz = 1193182.0;
constexpr int kUnitsPerTick = 32;
constexpr std::size_t kToneQueueSize = 32;

struct Tone {
  std::uint16_t divisor = 0;  // timer divisor: the tone sounds at 1193182 / divisor Hz
  std::int32_t units = 0;     // duration in 1/32 ticks, at least 1

  double Hz() const { return kTimerInputHz / divisor; }
  double Seconds() const;
  friend bool operator==(const Tone&, const Tone&) = default;
};

// The tone PlayTone(frequency, ticks) queues: divisor 1193182 / frequency
// rounded down, duration rounded to the nearest 1/32 tick and at least one.
// Nothing for a frequency outside 37..32767 Hz (the divisor would not fit
// the timer's 16 bits) or a duration that is not a finite number.
std::optional<Tone> MakeTone(std::int16_t frequency, double ticks);

// The beep: divisor 1492 (799.7 Hz) for 4.5 ticks; the caller is then held
// until the tick count has advanced kBeepHoldTicks times.
constexpr Tone kBeepTone{1492, 144};
constexpr int kBeepHoldTicks = 8;

// How long a beep holds the caller when it starts at `now_seconds` on the
// tick clock: until the 8th tick boundary after it (7 to 8 ticks).
double BeepHoldSeconds(double now_seconds);

// A fixed ring of kToneQueueSize tones shared by the search (which pushes)
// and the player (which pops).
class ToneQueue {
 public:
  // Waits for room when the queue is full.
  void Push(const Tone& tone);
  bool TryPush(const Tone& tone);
  std::optional<Tone> TryPop();
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable room_;
  Tone ring_[kToneQueueSize];
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace ifs
