#include "platform/keyboard.h"

namespace ifs {

KeyPress Keyboard::Check() {
  if (pacing_.interval.count() > 0) {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < pacing_.interval) return {};
    last_ = now;
  }
  // Every source is pumped, even after one has produced a key, so that each
  // gets its periodic moment; the first key wins.
  KeyPress key;
  for (EventSource* source : sources_) {
    const KeyPress k = source->Pump();
    if (key.empty()) key = k;
  }
  return key;
}

}  // namespace ifs
