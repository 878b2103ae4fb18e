#include "film/film_genomes.h"

#include <cmath>

#include "steps/new_candidate.h"

namespace ifs::film {

std::vector<FlameGenome> FilmGenomes(const FilmPlan& plan, const FilmPath& path, const std::vector<std::string>& codes,
                                     const GenomeLook& look) {
  std::vector<FlameGenome> genomes;
  const std::uint64_t frames = plan.frames.size();
  const std::string digits = std::to_string(frames > 0 ? frames - 1 : 0);
  for (std::uint64_t f = 0; f < frames; ++f) {
    const FramePlan& frame = plan.frames[f];
    FlameGenome g;
    const int key = path.KeyOfFrame(f, frames);
    if (key >= 0) g.code = codes[std::size_t(key)];
    std::string number = std::to_string(f);
    number.insert(0, digits.size() - number.size(), '0');
    g.name = codes.front() + "-" + codes.back() + "-" + number;
    g.time = double(f);
    g.coef = frame.coef;
    SearchState s;
    StartCandidate(s, frame.coef);  // p1 from the determinants, as the search has it
    g.p1 = std::isfinite(s.p1) ? s.p1 : 0.5;  // both maps flat: no choice
    if (frame.estimates) {
      g.lyapunov = frame.estimates->lyap;
      g.dimension = frame.estimates->dim;
    }
    if (!frame.attractor()) g.brightness = 0;
    g.frame = FitFrame(frame.box, look.width, look.height, false);
    if (frame.attractor()) g.brightness = ExposedBrightness(g.frame);
    g.colour_speed = look.colour_speed;
    g.palette = look.palette;
    genomes.push_back(std::move(g));
  }
  return genomes;
}

}  // namespace ifs::film
