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

#include "drawing/palette.h"
#include "poster/render_accumulator.h"
#include "poster/render_chain.h"
#include "poster/render_frame.h"

namespace ifs {

struct RenderRequest {
  std::array<double, 13> coef{};  // coef[1..12] of the code
  double p1 = kProbabilityOfDeterminants;  // map 1's probability: the code's own, or a film frame's
  std::uint32_t width = 0;        // cells (output pixels times the supersampling)
  std::uint32_t height = 0;
  std::uint64_t points = 0;
  std::uint64_t seed = 0;
  unsigned threads = 1;  // threads, at least 1
  bool stretch = false;
  ChainKernel kernel = ChainKernel::kAuto;
  Palette palette = BuildPalette();  // what the cells sum: its entries' red, green and blue
  bool map_colouring = false;        // points pick their entry by their colour coordinate, not their run colour
  double colour_speed = 0.5;         // how far each map moves the colour coordinate toward its end
  std::array<double, 2> colour_ends{0, 1};  // each map's end: a code's, or a film frame's (film/film_path.h)
  // When set, the chains stop within a batch of points (a few hundred) and
  // the image is marked cancelled.
  const std::atomic<bool>* cancel = nullptr;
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

// Renders `request` framed on `box`. `progress`, when set, is called from
// the calling thread now and then with the points done so far. Throws
// std::bad_alloc when the cells do not fit in memory.
RenderedImage RenderImage(const RenderRequest& request, const OrbitBox& box,
                          const std::function<void(std::uint64_t)>& progress = {});

}  // namespace ifs
