// The worth of a find and the measures of its picture: pictures whose
// measures are known (a segment, a filled square, a core with rays, a few
// specks, nothing), the gates of the score, and real finds of each class
// labelled by eye (tests/data/labelled): a poster scores above every
// other class, and each of the others fails where its class says.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "search/form_measures.h"
#include "search/picture_worth.h"
#include "search/trimmed_box.h"
#include "state/code.h"
#include "state/random.h"
#include "state/search_state.h"
#include "steps/new_candidate.h"

namespace ifs {
namespace {

struct Points {
  std::vector<double> x, y;
  void Add(double u, double v) {
    x.push_back(u);
    y.push_back(v);
  }
  PictureMeasures Measure() const {
    return MeasurePicture(x, y, TrimmedBoxes(x, y, kDefaultFrameShare).Box(kDefaultFrameShare));
  }
};

TEST(PictureTest, ASegmentIsAStraightLine) {
  Points p;
  for (int k = 0; k < 4096; ++k) p.Add(k / 4096.0, 0.5 * k / 4096.0);
  const PictureMeasures m = p.Measure();
  // Boxes of 8 cells that a slanting line crosses hold it twice as often
  // as those of one: a line measures a little under 1 on so coarse a grid.
  EXPECT_NEAR(m.dimension, 0.9, 0.1);
  EXPECT_GT(m.straight, 0.9);
  EXPECT_EQ(m.solid, 0);
  EXPECT_LT(m.fill, 0.05);
  EXPECT_LT(WorthOf(m, 1), 0.05);
}

TEST(PictureTest, AFilledSquareIsSolid) {
  Points p;
  Random rng(1);
  for (int k = 0; k < 4096; ++k) p.Add(rng.Uniform(), rng.Uniform());
  const PictureMeasures m = p.Measure();
  EXPECT_GT(m.dimension, 1.75);     // three points a cell: a few cells are left dark
  EXPECT_NEAR(m.fill, 0.75, 0.05);  // a square in a frame of 4 by 3, with square cells
  EXPECT_GT(m.solid, 0.7);          // 16 x 16 of its 18 x 18 cells at half the resolution
  EXPECT_LT(m.straight, 0.15);
  EXPECT_LT(m.faint, 0.1);
}

TEST(PictureTest, ACoreWithRaysIsFaint) {
  // Nine in ten points in a small core, the rest spread thinly along eight
  // rays: most lit cells hold a ray's few points.
  Points p;
  Random rng(2);
  for (int k = 0; k < 4096; ++k) {
    if (k % 10 != 0) {
      p.Add(0.02 * rng.Uniform(), 0.02 * rng.Uniform());
    } else {
      const double angle = 2 * M_PI * (k / 10 % 8) / 8, r = rng.Uniform();
      p.Add(r * std::cos(angle), r * std::sin(angle));
    }
  }
  const PictureMeasures m = p.Measure();
  EXPECT_GT(m.faint, 0.6);
  EXPECT_GT(m.straight, 0.5);
  EXPECT_LT(m.dimension, 1.3);
}

TEST(PictureTest, AFewSpecksAreDust) {
  Points p;
  Random rng(3);
  for (int k = 0; k < 40; ++k) p.Add(rng.Uniform(), rng.Uniform());
  EXPECT_LT(p.Measure().dimension, 1);
}

TEST(PictureTest, NothingLitIsWorthNothing) {
  // One point, and a frame with no extent: nothing is lit.
  Points p;
  p.Add(0.5, 0.5);
  const PictureMeasures m = p.Measure();
  EXPECT_EQ(m.fill, 0);
  EXPECT_EQ(m.dimension, 0);
  EXPECT_EQ(WorthOf(m, 1), 0);
  EXPECT_EQ(WorthOf(MeasurePicture({}, {}, OrbitBox{0, 1, 0, 1}), 1), 0);
}

TEST(WorthTest, EachGateFailedKeepsATenthAndTheLargerPictureWins) {
  const PictureMeasures good = {.dimension = 1.6, .fill = 1, .solid = 0.3, .faint = 0.1, .straight = 0.2};
  EXPECT_DOUBLE_EQ(WorthOf(good, 0.9), 1);
  auto with = [&](auto change) {
    PictureMeasures m = good;
    change(m);
    return WorthOf(m, 0.9);
  };
  EXPECT_DOUBLE_EQ(with([](PictureMeasures& m) { m.dimension = 1.0; }), 0.1);  // a line or dust
  EXPECT_DOUBLE_EQ(with([](PictureMeasures& m) { m.solid = 0.9; }), 0.1);      // a blob
  EXPECT_DOUBLE_EQ(with([](PictureMeasures& m) { m.faint = 0.7; }), 0.1);      // rays or dust
  EXPECT_DOUBLE_EQ(with([](PictureMeasures& m) { m.straight = 0.8; }), 0.1);   // straight lines
  EXPECT_DOUBLE_EQ(WorthOf(good, 0.2), 0.1);                                   // rays far out
  EXPECT_DOUBLE_EQ(with([](PictureMeasures& m) { m.fill = 0.25; }), 0.5);
  // Halfway up a gate, halfway from a tenth to all.
  EXPECT_DOUBLE_EQ(with([](PictureMeasures& m) { m.dimension = 1.3; }), 0.55);
}

// Finds of each class, labelled by eye among those of tests/data/labelled.
struct Labelled {
  const char* code;
  const char* label;
};
const Labelled kFixtures[] = {
    {"aRHRRMMHHRHWM", "worth a poster"},  // the Heighway dragon
    {"aPQELTOMEELMO", "worth a poster"},  // green arches of fronds
    {"aBSJSWAREQCAK", "has form"},        // thin folded loops
    {"aFARSOKUKEGTU", "has form"},        // a feathered spray
    {"aIHFROUUPETPS", "blob"},
    {"aRHGFWXQPXFGW", "blob"},
    {"aJEJMDNDWWDGH", "starburst or rays"},
    {"aIBSQTBVLSDAU", "starburst or rays"},
    {"aQMUSEEIHFNSU", "line"},
    {"aJCJIAOPJMEAN", "line"},
    {"aJTIARUNMWLLN", "faint dust"},
    {"aXNNQOOMQLGKR", "faint dust"},
};

struct Scored {
  double worth;
  double spread;
  PictureMeasures picture;
};

Scored Score(const char* code) {
  SearchState s;
  StartCandidate(s, *CoefficientsOf(code));
  const MeasuringOrbit orbit = MeasuringOrbitOf(s.coef, s.p1, s.code);
  const OrbitMeasures form = MeasureOrbit(orbit);
  Scored scored{form.worth, form.spread, {}};
  if (!orbit.xs.empty()) {
    scored.picture = MeasurePicture(orbit.xs, orbit.ys,
                                    TrimmedBoxes(orbit.xs, orbit.ys, kDefaultFrameShare).Box(kDefaultFrameShare));
  }
  EXPECT_EQ(WorthOfCode(code), form.worth) << code;
  return scored;
}

TEST(WorthTest, EachClassOfFindsFailsWhereItsClassSays) {
  double least_poster = 1, most_other = 0;
  for (const Labelled& f : kFixtures) {
    SCOPED_TRACE(std::string(f.code) + ", " + f.label);
    const Scored s = Score(f.code);
    const std::string label = f.label;
    if (label == "worth a poster") {
      least_poster = std::min(least_poster, s.worth);
      EXPECT_GT(s.worth, 0.5);
    } else {
      most_other = std::max(most_other, s.worth);
    }
    if (label == "has form") {
      EXPECT_GT(s.worth, 0.15);
      EXPECT_LT(s.picture.solid, 0.3);  // thin: no gate holds it, only its small fill
    }
    if (label == "blob") {
      EXPECT_GT(s.picture.solid, 0.6);
      EXPECT_LT(s.worth, 0.35);
    }
    if (label == "starburst or rays") {
      EXPECT_TRUE(s.picture.faint > 0.5 || s.spread < 0.3);
      EXPECT_LT(s.worth, 0.01);
    }
    if (label == "line") {
      EXPECT_GT(s.picture.straight, 0.6);
      EXPECT_LT(s.worth, 0.05);
    }
    if (label == "faint dust") {
      EXPECT_GT(s.picture.faint, 0.5);
      EXPECT_LT(s.worth, 0.01);
    }
  }
  EXPECT_GT(least_poster, most_other);
}

}  // namespace
}  // namespace ifs
