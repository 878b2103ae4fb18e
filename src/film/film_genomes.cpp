#include "film/film_genomes.h"

#include <cmath>


namespace ifs::film {

std::vector<FlameGenome> FilmGenomes(const FilmSurvey& survey, const FilmPath& path,
                                     const std::vector<std::string>& codes, const PictureLook& look) {
  std::vector<FlameGenome> genomes;
  const std::uint64_t frames = survey.frames.size();
  const std::string digits = std::to_string(frames > 0 ? frames - 1 : 0);
  for (std::uint64_t f = 0; f < frames; ++f) {
    const FrameSurvey& frame = survey.frames[f];
    FlameGenome g;
    const int key = path.KeyOfFrame(f, frames);
    if (key >= 0) g.code = codes[std::size_t(key)];
    std::string number = std::to_string(f);
    number.insert(0, digits.size() - number.size(), '0');
    g.name = codes.front() + "-" + codes.back() + "-" + number;
    g.time = double(f);
    g.coef = frame.coef;
    g.p1 = frame.p1;
    g.colour_ends = frame.colour_ends;
    if (frame.estimates) {
      g.lyapunov = frame.estimates->lyap;
      g.dimension = frame.estimates->dim;
    }
    GenomeLookOf(look, frame.box, g);
    if (!frame.attractor()) g.brightness = 0;
    genomes.push_back(std::move(g));
  }
  return genomes;
}

}  // namespace ifs::film
