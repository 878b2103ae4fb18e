#pragma once
// A poster of one attractor: its points from many independent chains,
// accumulated into cells framed on the orbit's box.
//
// The points are split among a number of chains that depends on the number
// of points only (never on the threads): chain j draws from stream j of the
// seed (Random::ForStream) and the first chains take one point more when
// the points do not divide evenly. Threads take groups of chains in any
// order; the cells hold exact integer sums, so the same seed gives the same
// cells whatever the number of threads.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "poster/picture_look.h"
#include "poster/render_accumulator.h"
#include "poster/render_chain.h"
#include "poster/render_frame.h"

namespace ifs {

// How the drawing runs: on how many threads, through which kernel, until
// a cancel.
struct DrawSettings {
  unsigned threads = 1;
  ChainKernel kernel = ChainKernel::kAuto;
  // When set, the chains stop within a batch of points (a few hundred) and
  // the image is marked cancelled.
  const std::atomic<bool>* cancel = nullptr;
};

// What a system gives its maps beside their coefficients. A code's own:
// map 1's probability from the determinants, as the search has it, and the
// colour coordinate's ends 0 (map 1) and 1 (map 2); a film's frame between
// codes may give them others (film/film_path.h).
struct MapWeights {
  double p1 = kProbabilityOfDeterminants;
  std::array<double, 2> colour_ends{0, 1};
};

struct RenderedImage {
  RenderFrame frame;
  std::unique_ptr<RenderAccumulator> cells;
  ChainCounts counts;
  std::uint64_t outside = 0;  // points that fell outside the frame
  std::size_t chains = 0;
  bool cancelled = false;  // stopped before every point was drawn
};

// Chains for `points`: up to 1024, about 8192 points each at least, a
// multiple of the chain lanes.
std::size_t ChainCount(std::uint64_t points);
std::vector<Chain> MakeChains(std::uint64_t seed, std::uint64_t points);

// The chains' work for `coef` (coef[1..12] of a code, or a film frame's)
// in `look`, framed on `box`: every cell, at the supersampling, from the
// look's points, or `points` when not 0, coloured as the look says.
// `progress`, when set, is called from the calling thread now and then with
// the points done so far. Throws std::bad_alloc when the cells do not fit
// in memory.
RenderedImage RenderImage(const PictureLook& look, const std::array<double, 13>& coef, const OrbitBox& box,
                          const DrawSettings& how, std::uint64_t points = 0, const MapWeights& weights = {},
                          const std::function<void(std::uint64_t)>& progress = {});

}  // namespace ifs
