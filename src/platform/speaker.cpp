#include "platform/speaker.h"

namespace ifs {

void SilentSpeaker::PlayTone(std::int16_t frequency, double ticks) {
  const auto tone = MakeTone(frequency, ticks);
  if (!tone) return;
  // Played at once, so the queue never fills; keep a bounded history.
  if (tones_.size() == kToneQueueSize) tones_.erase(tones_.begin());
  tones_.push_back(*tone);
}

}  // namespace ifs
