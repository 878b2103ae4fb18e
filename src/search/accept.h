#pragma once

#include "search/search_context.h"

namespace ifs {

// An accepted attractor: result caption, beep, a copy of the screen handed
// to the saver for fname in the output directory (with whatever files the
// listener adds), the listener told, then two short tones (1000 Hz and
// 750 Hz, 0.3 ticks each) queued while the search goes on.
void AcceptAttractor(SearchContext& ctx);

// The record of the attractor the search has just accepted.
Find FindOf(const SearchContext& ctx);

}  // namespace ifs
