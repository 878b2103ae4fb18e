// The render chains: the vector kernel hands over the very points and
// colours of the engine's ChaosStep and LyapunovStep, chain by chain; the
// chains start like the search, leave out their warm-up and split the
// points as documented; the measurement is the search's own, and the
// frames' measurement in lanes finds its escapes and boxes.

#include <gtest/gtest.h>

#include <ostream>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "poster/orbit_framing.h"
#include "poster/render_image.h"
#include "steps/chaos_step.h"
#include "state/code.h"
#include "steps/collect_bounds.h"
#include "steps/dimension_step.h"
#include "steps/judgement.h"
#include "steps/lyapunov_step.h"
#include "steps/new_candidate.h"
#include "poster/render_chain.h"
#include "poster/render_measure.h"

namespace ifs {
namespace {

// A state record and its stream, as the engine's steps take them.
struct EngineOrbit {
  SearchState s;
  Random rng;
};

struct Point {
  std::uint64_t x, y;  // the bits of the doubles
  int colour;
  friend bool operator==(const Point&, const Point&) = default;
};

// The points of each chain of a group, in the order handed over, and the
// palette entries of their colour coordinates.
class Recorder final : public PointSink {
 public:
  explicit Recorder(std::size_t chains) : points(chains), shades(chains) {}
  void Take(const PointBatch& batch) override {
    for (int k = 0; k < batch.size; ++k) {
      if (batch.colour[k] == 0) continue;
      points.at(batch.lane[k]).push_back({std::bit_cast<std::uint64_t>(batch.x[k]),
                                          std::bit_cast<std::uint64_t>(batch.y[k]), batch.colour[k]});
      shades.at(batch.lane[k]).push_back(batch.shade[k]);
    }
  }
  std::vector<std::vector<Point>> points;
  std::vector<std::vector<int>> shades;
};

std::vector<Chain> Chains(std::uint64_t seed, std::uint64_t points) {
  std::vector<Chain> chains(kChainLanes);
  for (int j = 0; j < kChainLanes; ++j) chains[std::size_t(j)] = {Random::ForStream(seed, unsigned(j)), points};
  return chains;
}

struct KernelCase {
  const char* code;
  const char* what;
};

void PrintTo(const KernelCase& c, std::ostream* os) { *os << c.code; }

// Attractors found by the search, and the corner cases of the rules: a map
// whose first column is zero (the separation then loses its x component,
// the shadow point keeps the x of the point and the next step keeps the
// map), maps with zero coefficients, a singular map never chosen and one
// always chosen, two singular maps, orbits that shrink to zero through the
// subnormal numbers, and one that escapes and restarts.
const KernelCase kKernelCases[] = {
    {"aFISIIAWONGAR", "attractor"},
    {"aOUKYRJTHQNNX", "attractor"},
    {"aHGSLSECUWCER", "attractor"},
    {"aTSOHEGJVDXDU", "attractor"},
    {"aMRHONNSMMSMM", "first column zero"},
    {"aSMMSQQSMMSAA", "zero coefficients"},
    {"aMMMMMMRPPRQQ", "map 1 zero, never chosen"},
    {"aRPPRQQMMMMMM", "map 2 zero, always the other"},
    {"aMQMMMMMMMMMM", "two singular maps"},
    {"aMMMMMMMMMMMM", "everything zero"},
    {"aMSMJMMSMMSMM", "shrinks to zero"},
    {"aNMMNMMHMMHMM", "shrinks to zero, both maps"},
    {"aYMMYMMMMMMMM", "escapes"},
};

class VectorKernelTest : public ::testing::TestWithParam<KernelCase> {};

TEST_P(VectorKernelTest, HandsOverTheEnginesPointsAndColours) {
  if (!VectorKernelAvailable()) GTEST_SKIP() << "no AVX2 and FMA";
  const auto coef = CoefficientsOf(GetParam().code);
  ASSERT_TRUE(coef);
  const std::vector<Chain> chains = Chains(77, 60000);
  Recorder vector(chains.size()), engine(chains.size());
  const ShadeSpeed speed = ShadeSpeed::Of(0.3);
  const ChainCounts v = RunChains(*coef, chains, ChainKernel::kAuto, vector, nullptr, speed);
  const ChainCounts e = RunChains(*coef, chains, ChainKernel::kEngine, engine, nullptr, speed);
  EXPECT_EQ(v.restarts, e.restarts);
  EXPECT_EQ(v.gave_up, e.gave_up);
  for (std::size_t j = 0; j < chains.size(); ++j) {
    ASSERT_EQ(vector.points[j].size(), engine.points[j].size()) << "chain " << j;
    for (std::size_t k = 0; k < engine.points[j].size(); ++k) {
      ASSERT_EQ(vector.points[j][k], engine.points[j][k]) << "chain " << j << ", point " << k;
      ASSERT_EQ(vector.shades[j][k], engine.shades[j][k]) << "chain " << j << ", point " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, VectorKernelTest, ::testing::ValuesIn(kKernelCases),
                         [](const auto& info) { return std::string(info.param.code); });

// The engine path is the driver's own loop without the plot and the
// dimension estimate: the first point handed over is the current point of
// iteration 1001, then every one after it, each in its ChaosStep colour.
TEST(RenderChainTest, LeavesOutTheFirstThousandPointsOfTheSearchsOrbit) {
  const auto coef = *CoefficientsOf("aFISIIAWONGAR");
  const Chain chain{Random::ForStream(5, 3), 500};
  Recorder got(1);
  RunChains(coef, std::span<const Chain>(&chain, 1), ChainKernel::kAuto, got);

  EngineOrbit ctx;
  ctx.rng = chain.rng;
  StartCandidate(ctx.s, coef);
  std::vector<Point> want;
  for (int n = 1; want.size() < chain.points; ++n) {
    ChaosStep(ctx.s, ctx.rng);
    if (n > 1000) {
      want.push_back({std::bit_cast<std::uint64_t>(ctx.s.x), std::bit_cast<std::uint64_t>(ctx.s.y), ctx.s.colour});
    }
    LyapunovStep(ctx.s, ctx.rng);
    ctx.s.x = ctx.s.xnew;
    ctx.s.y = ctx.s.ynew;
    ctx.s.n += 1;
  }
  EXPECT_EQ(got.points[0], want);
}

// The colour coordinate of each point is the one the maps that made it
// gave it: c <- s ci + (1 - s) c at every iteration, from 1/2, the point
// drawn with the c of before its own iteration's map. Replayed here in real
// arithmetic (the chains move it in whole numbers, within 2^-31 a step):
// the entries agree but for a point whose c lies on the edge of one.
TEST(RenderChainTest, TheColourCoordinateFollowsTheMapsThatMadeThePoint) {
  for (const double s : {0.5, 0.1, 1.0, 0.0}) {
    const auto coef = *CoefficientsOf("aFISIIAWONGAR");
    const Chain chain{Random::ForStream(9, 1), 4000};
    Recorder got(1);
    RunChains(coef, std::span<const Chain>(&chain, 1), ChainKernel::kAuto, got, nullptr, ShadeSpeed::Of(s));
    EngineOrbit ctx;
    ctx.rng = chain.rng;
    StartCandidate(ctx.s, coef);
    long double c = 0.5L;
    std::vector<int> want;
    for (int n = 1; want.size() < chain.points; ++n) {
      ChaosStep(ctx.s, ctx.rng);
      if (n > 1000) want.push_back(int(std::min(255.0L, std::floor(256 * c))));
      c = s * (ctx.s.mapofs == 6 ? 1 : 0) + (1 - s) * c;
      LyapunovStep(ctx.s, ctx.rng);
      ctx.s.x = ctx.s.xnew;
      ctx.s.y = ctx.s.ynew;
    }
    ASSERT_EQ(got.shades[0].size(), want.size());
    std::size_t off = 0;
    for (std::size_t k = 0; k < want.size(); ++k) {
      EXPECT_LE(std::abs(got.shades[0][k] - want[k]), 1) << "speed " << s << ", point " << k;
      off += got.shades[0][k] != want[k];
    }
    EXPECT_LT(off, want.size() / 100) << "speed " << s;
    if (s == 0.0) {
      EXPECT_EQ(got.shades[0].front(), 128);  // c never moves from 1/2
    }
    if (s == 1.0) {
      // Each point shows the map that made it: entry 0 or 255.
      for (int e : got.shades[0]) ASSERT_TRUE(e == 0 || e == 255) << e;
    }
  }
}

TEST(RenderChainTest, AnEscapingOrbitStartsAgainAndIsGivenUpInTheEnd) {
  const auto coef = *CoefficientsOf("aYMMYMMMMMMMM");  // x and y grow by 1.2 each step
  const Chain chain{Random(1), 10};
  Recorder got(1);
  const ChainCounts c = RunChains(coef, std::span<const Chain>(&chain, 1), ChainKernel::kAuto, got);
  EXPECT_TRUE(c.gave_up);
  EXPECT_EQ(c.restarts, kMaxRestarts);
  EXPECT_TRUE(got.points[0].empty());
}

// A stop is seen after every batch handed over, so chains of any length
// end within a batch of it, in either kernel.
TEST(RenderChainTest, AStopEndsTheChainsWithinABatch) {
  class StopAtFirst final : public PointSink {
   public:
    void Take(const PointBatch& batch) override {
      ++batches;
      points += std::uint64_t(batch.size);
      stop.store(true);
    }
    std::atomic<bool> stop{false};
    int batches = 0;
    std::uint64_t points = 0;
  };
  const auto coef = *CoefficientsOf("aFISIIAWONGAR");
  for (ChainKernel kernel : {ChainKernel::kAuto, ChainKernel::kEngine}) {
    // Two groups of chains, each a billion points long.
    const std::vector<Chain> chains = MakeChains(3, std::uint64_t{16} * 1'000'000'000);
    StopAtFirst sink;
    RunChains(coef, std::span<const Chain>(chains.data(), 16), kernel, sink, nullptr, ShadeSpeed{}, &sink.stop);
    EXPECT_EQ(sink.batches, 1) << (kernel == ChainKernel::kEngine ? "engine" : "vector");
    EXPECT_LE(sink.points, std::uint64_t(PointBatch::kCapacity));
  }
}

TEST(RenderChainTest, ChainsAreTheSeedsStreamsWithThePointsSplitEvenly) {
  struct Split {
    std::uint64_t points;
    std::size_t chains;
  };
  for (const Split s : {Split{1, 8}, Split{100, 8}, Split{8192 * 20, 24}, Split{1'000'000'007, 1024}}) {
    const std::vector<Chain> chains = MakeChains(42, s.points);
    ASSERT_EQ(chains.size(), s.chains) << s.points;
    EXPECT_EQ(ChainCount(s.points), s.chains);
    std::uint64_t total = 0;
    for (std::size_t j = 0; j < chains.size(); ++j) {
      total += chains[j].points;
      EXPECT_LE(chains[j].points, s.points / s.chains + 1);
      EXPECT_GE(chains[j].points, s.points / s.chains);
    }
    EXPECT_EQ(total, s.points);
    for (unsigned j : {0u, 1u, unsigned(chains.size() - 1)}) {
      Random a = chains[j].rng, b = Random::ForStream(42, j);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(a.NextBits(), b.NextBits()) << "chain " << j;
    }
  }
}

// The measurement is the driver's loop itself: ChaosStep, CollectBounds,
// the plotted point, LyapunovStep, DimensionStep, up to the acceptance.
TEST(RenderMeasureTest, IsTheSearchsOwnEstimateAndBox) {
  const auto coef = *CoefficientsOf("aOUKYRJTHQNNX");
  const OrbitMeasurement m = MeasureOrbit(coef, Random(9));

  EngineOrbit ctx;
  ctx.rng = Random(9);
  StartCandidate(ctx.s, coef);
  double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
  std::uint64_t n = 0;
  for (;;) {
    ChaosStep(ctx.s, ctx.rng);
    CollectBounds(ctx.s);
    if (ctx.s.n > 1000) {
      xmin = std::min(xmin, ctx.s.x);
      xmax = std::max(xmax, ctx.s.x);
      ymin = std::min(ymin, ctx.s.y);
      ymax = std::max(ymax, ctx.s.y);
    }
    LyapunovStep(ctx.s, ctx.rng);
    DimensionStep(ctx.s, ctx.rng);
    ++n;
    if (JudgeIteration(ctx.s).accept) break;
    ctx.s.x = ctx.s.xnew;
    ctx.s.y = ctx.s.ynew;
    ctx.s.n += 1;
  }
  EXPECT_EQ(m.iterations, 201001u);
  EXPECT_EQ(n, m.iterations);
  EXPECT_FALSE(m.escaped);
  EXPECT_EQ(m.lyap, ctx.s.lyap);
  EXPECT_EQ(m.dim, ctx.s.dim);
  EXPECT_LT(m.lyap, -0.2);
  EXPECT_GT(m.dim, 1.0);
  EXPECT_EQ(m.xmin, xmin);
  EXPECT_EQ(m.xmax, xmax);
  EXPECT_EQ(m.ymin, ymin);
  EXPECT_EQ(m.ymax, ymax);
}

// The kernel's corner cases, and an attractor's maps stretched ever more
// (off the grid of tenths), from an attractor to orbits that escape after
// tens of thousands of iterations, thousands, hundreds, tens: three groups
// of lanes, the last not full, with the boxes of all the points, of the
// bulk, and of a share that cuts off thousands on each side.
TEST(RenderMeasureTest, TheFramesMeasuredInLanesEscapeAndAreFramedAsMeasured) {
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

TEST(RenderMeasureTest, ReportsAnEscape) {
  const OrbitMeasurement m = MeasureOrbit(*CoefficientsOf("aYMMYMMMMMMMM"), Random(1));
  EXPECT_TRUE(m.escaped);
  EXPECT_LT(m.iterations, 1000u);
}

}  // namespace
}  // namespace ifs
