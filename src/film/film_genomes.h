#pragma once
// A film for flame animators: one flame genome a frame (poster/flame_genome.h),
// each with its time in frames, the frame's coefficients and its smoothed
// view, so that an animator renders the same path with the same framing.
// A frame without an attractor is a flame of brightness 0: black, as the
// film draws it. The frames that fall on a code carry that code.

#include <string>
#include <vector>

#include "film/film_plan.h"
#include "poster/flame_genome.h"

namespace ifs::film {

struct GenomeLook {
  std::uint32_t width = 0, height = 0;  // pixels
  double colour_speed = 0.5;
  Palette palette{};                    // 8-bit entries
};

// `codes` are the path's codes, in order; `path` the path the plan was made
// on (with its estimates, PlanSettings::estimates, for the genomes to carry).
std::vector<FlameGenome> FilmGenomes(const FilmPlan& plan, const FilmPath& path, const std::vector<std::string>& codes,
                                     const GenomeLook& look);

}  // namespace ifs::film
