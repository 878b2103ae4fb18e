#pragma once

#include <optional>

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

// RunSearch in its three parts, for whoever runs the iterations otherwise
// (the search lanes). StartSearch is the start-up up to the first
// candidate drawn; it returns the exit status when the search ends there.
// Dispatch follows an iteration: true while the search goes on (a new
// candidate is drawn after STATE_NEW), false on STATE_QUIT. EndSearch is
// the exit sequence; it returns the exit status, 0.
std::optional<int> StartSearch(SearchContext& ctx);
bool Dispatch(SearchContext& ctx);
int EndSearch(SearchContext& ctx);

}  // namespace ifs
