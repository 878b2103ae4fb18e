#pragma once

#include "search/search_context.h"

namespace ifs {

// The spelling "supprt" is deliberate: this exact text is the message
// people and scripts know and look for.
constexpr std::string_view kNoAdapterMessage = "Computer does not supprt SVGA modes";
constexpr int kExitNoAdapter = 1;

// One iteration of the current candidate: ChaosStep, CollectBounds,
// PlotStep, CheckStep.
void Iterate(SearchContext& ctx);

// The whole search: start-up (video mode kept, adapter detected, palette
// built, generator seeded once), the loop of candidates and iterations until
// STATE_QUIT, and the exit sequence (video mode restored, text screen
// cleared). Returns the exit status: 0, or kExitNoAdapter after printing the
// adapter message when there is no adapter.
int RunSearch(SearchContext& ctx);

}  // namespace ifs
