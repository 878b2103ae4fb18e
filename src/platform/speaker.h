#pragma once
// The speaker of the search: one beep that holds the search, and short
// tones queued to play in the background.

#include <cstdint>
#include <vector>

#include "platform/tone.h"

namespace ifs {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Sounds the beep and returns when it is over (about 0.4 s on a real
  // speaker; at once where nobody hears it).
  virtual void Beep() = 0;
  // Queues a tone and returns without waiting for it to play.
  virtual void PlayTone(std::int16_t frequency, double ticks) = 0;
};

// No sound device: nothing is heard and nothing waits. The tones it would
// have played are kept (the last few) so that what the search asked for can
// be checked.
class SilentSpeaker final : public Speaker {
 public:
  void Beep() override { ++beeps_; }
  void PlayTone(std::int16_t frequency, double ticks) override;

  int beeps() const { return beeps_; }
  const std::vector<Tone>& tones() const { return tones_; }

 private:
  int beeps_ = 0;
  std::vector<Tone> tones_;
};

}  // namespace ifs
