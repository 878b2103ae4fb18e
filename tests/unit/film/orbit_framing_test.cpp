// The frames of a film measured eight at a time in lanes: each escapes
// where MeasureOrbit's orbit escapes, after as many iterations, and is
// framed on the same box; a cancel stops them.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <tuple>
#include <vector>

#include "film/orbit_framing.h"
#include "kernel_cases.h"
#include "poster/render_measure.h"
#include "state/code.h"

namespace ifs::film {
namespace {

using testing::KernelCase;
using testing::kKernelCases;

// The kernel's corner cases, and an attractor's maps stretched ever more
// (off the grid of tenths), from an attractor to orbits that escape after
// tens of thousands of iterations, thousands, hundreds, tens: three groups
// of lanes, the last not full, with the boxes of all the points, of the
// bulk, and of a share that cuts off thousands on each side.
TEST(OrbitFramingTest, TheFramesMeasuredInLanesEscapeAndAreFramedAsMeasured) {
  std::vector<std::array<double, 13>> codes;
  for (const KernelCase& c : kKernelCases) codes.push_back(*CoefficientsOf(c.code));
  for (const double stretch : {1.0, 1.1, 1.2, 1.21, 1.22, 1.23, 1.24, 1.26, 1.3, 1.5}) {
    std::array<double, 13> coef = *CoefficientsOf("aFISIIAWONGAR");
    for (const std::size_t i : {1, 2, 3, 4, 7, 8, 9, 10}) coef[i] *= stretch;
    codes.push_back(coef);
  }
  int escapes = 0;
  for (const double share : {1.0, kDefaultFrameShare, 0.6}) {
    const Random rng = Random::ForStream(4, 0);
    const std::vector<OrbitFraming> framed = FrameOrbits(codes, rng, share);
    ASSERT_EQ(framed.size(), codes.size());
    for (std::size_t c = 0; c < codes.size(); ++c) {
      const OrbitMeasurement m = MeasureOrbit(codes[c], rng, share);
      const OrbitFraming& f = framed[c];
      EXPECT_EQ(f.escaped, m.escaped) << "code " << c << ", share " << share;
      EXPECT_EQ(f.iterations, m.iterations) << "code " << c << ", share " << share;
      EXPECT_EQ(std::tie(f.frame.xmin, f.frame.xmax, f.frame.ymin, f.frame.ymax),
                std::tie(m.frame.xmin, m.frame.xmax, m.frame.ymin, m.frame.ymax))
          << "code " << c << ", share " << share;
      escapes += m.escaped;
    }
  }
  EXPECT_GE(escapes, 3 * 6);
  // A cancel stops them.
  const std::atomic<bool> stop{true};
  EXPECT_EQ(FrameOrbits(codes, Random(1), 1.0, &stop).size(), codes.size());
}

}  // namespace
}  // namespace ifs::film
