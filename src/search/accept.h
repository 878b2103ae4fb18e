#pragma once

#include "search/search_context.h"

namespace ifs {

// An accepted attractor: result caption, beep, a copy of the screen handed
// to the saver for fname in the output directory (and the PNG copy and the
// thumbnail that the options' files ask for), the listener told, then two
// short tones (1000 Hz and 750 Hz, 0.3 ticks each) queued while the search
// goes on.
void AcceptAttractor(SearchContext& ctx);

// The record of the attractor the search has just accepted, with the
// names of the files it is saved in.
Find FindOf(const SearchContext& ctx);

// The find as its files came out: the name of each file that could not be
// written is "" (a failed PCX, PNG or thumbnail).
Find AsSaved(Find find, const ImageSaveResult& result);

}  // namespace ifs
