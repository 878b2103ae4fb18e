#include "platform/tone.h"

#include <cmath>

#include "platform/clock.h"

namespace ifs {

double Tone::Seconds() const { return double(units) / kUnitsPerTick * kTickSeconds; }

std::optional<Tone> MakeTone(std::int16_t frequency, double ticks) {
  if (frequency < 37 || !std::isfinite(ticks)) return std::nullopt;
  const auto divisor = static_cast<std::uint16_t>(std::int32_t(kTimerInputHz) / frequency);
  const long double units = std::nearbyint(static_cast<long double>(ticks) * kUnitsPerTick);
  const std::int32_t clamped = units < 1 ? 1 : units > 1e9L ? 1000000000 : std::int32_t(units);
  return Tone{divisor, clamped};
}

double BeepHoldSeconds(double now_seconds) {
  const double tick = std::floor(now_seconds / kTickSeconds);
  return (tick + kBeepHoldTicks) * kTickSeconds - now_seconds;
}

void ToneQueue::Push(const Tone& tone) {
  std::unique_lock lock(mutex_);
  room_.wait(lock, [this] { return count_ < kToneQueueSize; });
  ring_[(head_ + count_) % kToneQueueSize] = tone;
  ++count_;
}

bool ToneQueue::TryPush(const Tone& tone) {
  std::lock_guard lock(mutex_);
  if (count_ == kToneQueueSize) return false;
  ring_[(head_ + count_) % kToneQueueSize] = tone;
  ++count_;
  return true;
}

std::optional<Tone> ToneQueue::TryPop() {
  std::optional<Tone> tone;
  {
    std::lock_guard lock(mutex_);
    if (count_ == 0) return std::nullopt;
    tone = ring_[head_];
    head_ = (head_ + 1) % kToneQueueSize;
    --count_;
  }
  room_.notify_one();
  return tone;
}

std::size_t ToneQueue::size() const {
  std::lock_guard lock(mutex_);
  return count_;
}

}  // namespace ifs
