// The worth of codes, the measures of their pictures and the families of
// their shapes, for the labelled set's bench (bench/worth_bench.py): reads
// codes, one a line, and prints for each
// "code worth spread dimension fill solid faint straight family".

#include <cstdio>
#include <iostream>
#include <string>

#include "search/form_measures.h"
#include "search/picture_worth.h"
#include "search/shape_fingerprint.h"
#include "state/code.h"
#include "state/search_state.h"
#include "steps/new_candidate.h"

int main() {
  std::string code;
  while (std::getline(std::cin, code)) {
    if (!ifs::IsValidCode(code)) {
      std::fprintf(stderr, "worth_of: \"%s\" is not a code\n", code.c_str());
      return 2;
    }
    ifs::SearchState s;
    ifs::StartCandidate(s, *ifs::CoefficientsOf(code));
    const ifs::MeasuringOrbit orbit = ifs::MeasuringOrbitOf(s.coef, s.p1, s.code);
    const ifs::OrbitMeasures form = ifs::MeasureOrbit(orbit);
    ifs::PictureMeasures picture;
    if (!orbit.xs.empty()) {
      picture = ifs::MeasurePicture(
          orbit.xs, orbit.ys,
          ifs::TrimmedBoxes(orbit.xs, orbit.ys, ifs::kDefaultFrameShare).Box(ifs::kDefaultFrameShare));
    }
    std::printf("%s %.17g %.17g %.6f %.6f %.6f %.6f %.6f %s\n", code.c_str(), form.worth, form.spread,
                picture.dimension, picture.fill, picture.solid, picture.faint, picture.straight,
                ifs::FamilyOfCode(code).c_str());
  }
  return 0;
}
