#pragma once
// A film's route through finds worth a look (film --via auto). The path
// from one code to the next can pass through pictures nobody wants to see:
// starbursts, faint dust, fans of straight lines, orbits that escape. Each
// frame of the path is given the worth of its picture (search/
// picture_worth.h, from the measuring orbit of its system; 0 where that
// escapes), and a step whose least worth falls below a third of its two
// codes' is routed through an intermediate find: of the candidates, the one
// whose two steps' least worth is the highest, as long as that is higher
// than the step's without it. A step is routed again while it stays below,
// up to kMostVias times between two of the codes given.
//
// The candidates come from a gallery or catalogue (film --from DIR), or,
// without one, are looked for near the path: the codes on the grid nearest
// the step's frames and their neighbours, each measured as the search
// measures a candidate from the standard start (only the ones it would
// accept, with their worth at acceptance, are finds). Each step is judged
// on the path through its own codes and the find between them.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "film/film_path.h"
#include "poster/picture_look.h"

namespace ifs::film {

// How many frames of a step are looked at, and how many finds at most go
// between two of the codes given.
constexpr int kRouteSamples = 24;
constexpr int kMostVias = 4;
// A step passes when its least worth is at least this share of the lesser
// of its two codes' worth.
constexpr double kStepWorthShare = 1.0 / 3;

// A step passes, too, when none of its frames, drawn small, is lit less
// than this share of the lesser of its ends' picture, in lit share or in
// mean brightness: the route's frames are drawn in the film's look at
// 1 / kRouteShrink of its sides (as many points a cell), kRouteFrames a step.
constexpr double kStepLightShare = 1.0 / 3;
constexpr std::uint32_t kRouteShrink = 4;
constexpr std::uint64_t kRouteFrames = 16;

// The film's look, drawn small for the route.
PictureLook RouteLook(const PictureLook& look);

// The least lit share or mean brightness of the frames inside the path
// through `codes` (open) drawn in `look`, as a share of the lesser end's
// (0 when an end is dark).
double LeastLight(const std::vector<Coefficients>& codes, PathKind kind, const PictureLook& look);

// A code a route may pass through, with its worth.
struct RouteFind {
  std::string code;
  double worth = 0;
};

// The worth of a frame's picture (0 where its measuring orbit escapes).
double FrameWorth(const FrameSystem& system);

// The least worth of the frames inside the path through `codes` (open),
// `samples` a step, the codes themselves left out.
double LeastWorth(const std::vector<Coefficients>& codes, PathKind kind, int samples = kRouteSamples);

// The finds near the path from `from` to `to`: the codes nearest its
// frames and their neighbours that the search would accept, with their
// worth; none when `cancel` is set on the way.
std::vector<RouteFind> FindsNearPath(const Coefficients& from, const Coefficients& to, PathKind kind,
                                     unsigned threads, const std::atomic<bool>* cancel);

struct RouteStop {
  std::string code;
  double worth = 0;
  bool via = false;  // a find the route put in
};

struct Route {
  std::vector<RouteStop> stops;  // the codes given and the finds put in, in order
  // Per step between two stops: the least worth of its frames, before the
  // route was made (per step of the codes given) and after (per step of
  // the stops).
  std::vector<double> least_before, least_after;
};

// The route through `codes` (a closed path comes back to the first), with
// the candidates `finds` (empty: looked for near each step that needs one).
// `worth` gives a given code's worth. Stops early when `cancel` is set.
Route RouteFilm(const std::vector<std::string>& codes, const std::vector<double>& worth, bool closed, PathKind kind,
                const std::vector<RouteFind>& finds, const PictureLook& look, unsigned threads,
                const std::atomic<bool>* cancel);

}  // namespace ifs::film
