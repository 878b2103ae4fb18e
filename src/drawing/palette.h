#pragma once

#include "platform/screen.h"
#include "state/palette_entry.h"

namespace ifs {

// Fills palette entries 1..254 with three cosine waves a third of a period
// apart (blue peaks at both ends, green at 85, red at 170) and entry 255
// with white; entry 0 stays black. Sends nothing to the adapter.
Palette BuildPalette();

// Sends all 256 entries to the adapter's colour registers (twice, as the old
// adapters sometimes missed the first load after a mode switch).
void LoadPalette(Screen& screen, const Palette& palette);

}  // namespace ifs
