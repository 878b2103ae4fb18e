#pragma once
// A film for flame animators: one flame genome a frame (poster/flame_genome.h),
// each with its time in frames, the frame's coefficients and its smoothed
// view, so that an animator renders the same path with the same framing.
// A frame without an attractor is a flame of brightness 0: black, as the
// film draws it. The frames that fall on a code carry that code.

#include <string>
#include <vector>

#include "film/film_survey.h"
#include "poster/flame_genome.h"

namespace ifs::film {

// `codes` are the path's codes, in order; `path` the path the survey was made
// on (with its estimates, SurveySettings::estimates, for the genomes to carry).
std::vector<FlameGenome> FilmGenomes(const FilmSurvey& survey, const FilmPath& path,
                                     const std::vector<std::string>& codes, const PictureLook& look);

}  // namespace ifs::film
