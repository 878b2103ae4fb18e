// The render chains: the vector kernel hands over the very points and
// colours of the engine's ChaosStep and LyapunovStep, chain by chain; the
// chains start like the search, leave out their warm-up and split the
// points as documented; the measurement is the search's own, and its
// frame holds the share of the plotted points it is asked to.

#include <gtest/gtest.h>

#include <ostream>

#include <atomic>
#include <bit>
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "kernel_cases.h"
#include "poster/render_chain.h"
#include "poster/render_image.h"
#include "poster/render_measure.h"
#include "search/inspection.h"
#include "search/trimmed_box.h"
#include "state/code.h"
#include "steps/chaos_step.h"
#include "steps/collect_bounds.h"
#include "steps/dimension_step.h"
#include "steps/judgement.h"
#include "steps/lyapunov_step.h"
#include "steps/new_candidate.h"

namespace ifs {
namespace {

using testing::KernelCase;
using testing::kKernelCases;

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
      points.at(batch.lane[k])
          .push_back(
              {std::bit_cast<std::uint64_t>(batch.x[k]), std::bit_cast<std::uint64_t>(batch.y[k]), batch.colour[k]});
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

class VectorKernelTest : public ::testing::TestWithParam<KernelCase> {};

TEST_P(VectorKernelTest, HandsOverTheEnginesPointsAndColours) {
  if (!VectorKernelAvailable()) GTEST_SKIP() << "no AVX2 and FMA";
  const auto coef = CoefficientsOf(GetParam().code);
  ASSERT_TRUE(coef);
  const std::vector<Chain> chains = Chains(77, 60000);
  Recorder vector(chains.size()), engine(chains.size());
  const ShadeSpeed speed = ShadeSpeed::Of(0.3);
  const ChainCounts v = RunChains(*coef, kProbabilityOfDeterminants, chains, ChainKernel::kAuto, vector, nullptr, speed);
  const ChainCounts e = RunChains(*coef, kProbabilityOfDeterminants, chains, ChainKernel::kEngine, engine, nullptr, speed);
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
  RunChains(coef, kProbabilityOfDeterminants, std::span<const Chain>(&chain, 1), ChainKernel::kAuto, got);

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
    RunChains(coef, kProbabilityOfDeterminants, std::span<const Chain>(&chain, 1), ChainKernel::kAuto, got, nullptr, ShadeSpeed::Of(s));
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
  const ChainCounts c = RunChains(coef, kProbabilityOfDeterminants, std::span<const Chain>(&chain, 1), ChainKernel::kAuto, got);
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
    RunChains(coef, kProbabilityOfDeterminants, std::span<const Chain>(chains.data(), 16), kernel, sink, nullptr, ShadeSpeed{}, &sink.stop);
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

TEST(PosterFrameTest, HoldsTheShareOfThePlottedPointsAskedFor) {
  // The starburst's plotted points, counted against its frames: each side
  // of the box of share P leaves out floor(n (1 - P) / 4) of them (no two
  // coordinates of this orbit are equal); share 1 is the box of them all.
  const auto coef = *CoefficientsOf("aJEJMDNDWWDGH");
  SearchState s;
  StartCandidate(s, coef);
  Random rng = Random::ForStream(1, 0);
  PlottedPoints plotted;
  InspectionOptions options;
  options.reject = false;
  options.plotted = &plotted;
  Random copy = rng;
  RunInspection(s, copy, nullptr, options);
  const std::size_t n = plotted.x.size();
  ASSERT_EQ(n, 200001u);
  const OrbitMeasurement all = MeasureOrbit(coef, rng, 1);
  EXPECT_EQ(std::tie(all.frame.xmin, all.frame.xmax, all.frame.ymin, all.frame.ymax),
            std::tie(all.xmin, all.xmax, all.ymin, all.ymax));
  for (const double share : {kDefaultFrameShare, 0.9, 0.5}) {
    const OrbitBox b = MeasureOrbit(coef, rng, share).frame;
    const std::size_t k = CutOff(n, share);
    const auto below = [](const std::vector<double>& v, double t) {
      return std::count_if(v.begin(), v.end(), [t](double u) { return u < t; });
    };
    const auto above = [](const std::vector<double>& v, double t) {
      return std::count_if(v.begin(), v.end(), [t](double u) { return u > t; });
    };
    EXPECT_EQ(std::size_t(below(plotted.x, b.xmin)), k) << share;
    EXPECT_EQ(std::size_t(above(plotted.x, b.xmax)), k) << share;
    EXPECT_EQ(std::size_t(below(plotted.y, b.ymin)), k) << share;
    EXPECT_EQ(std::size_t(above(plotted.y, b.ymax)), k) << share;
    std::size_t inside = 0;
    for (std::size_t i = 0; i < n; ++i) {
      inside += plotted.x[i] >= b.xmin && plotted.x[i] <= b.xmax && plotted.y[i] >= b.ymin && plotted.y[i] <= b.ymax;
    }
    EXPECT_GE(double(inside), share * double(n)) << share;
  }
  // The starburst's bulk is a small part of the box of all its points.
  const OrbitBox bulk = MeasureOrbit(coef, rng).frame;
  EXPECT_LT((bulk.xmax - bulk.xmin) * (bulk.ymax - bulk.ymin), 0.01 * (all.xmax - all.xmin) * (all.ymax - all.ymin));
}

TEST(RenderMeasureTest, ReportsAnEscape) {
  const OrbitMeasurement m = MeasureOrbit(*CoefficientsOf("aYMMYMMMMMMMM"), Random(1));
  EXPECT_TRUE(m.escaped);
  EXPECT_LT(m.iterations, 1000u);
}

}  // namespace
}  // namespace ifs
