// The search lanes against the engine: the kernel on fixed codes, value by
// value (every field of the state record and the generator after every
// iteration, the screens and the saved images), with and without values
// refused to force every way back to the engine; and whole searches run
// side by side against RunSearch on each, to their counted ends or a key.

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "drawing/palette.h"
#include "search/lane_kernel.h"
#include "search/search_driver.h"
#include "search/search_lanes.h"
#include "state/code.h"
#include "steps/new_candidate.h"
#include "test_support.h"

namespace ifs {
namespace {

using testing::ScriptedEvents;

// Every save, as bytes: file name, pixels and colour registers.
class RecordingSaver final : public ImageSaver {
 public:
  std::int16_t Save(ImageSave save) override {
    std::vector<std::uint8_t> bytes(save.screen->Pixels());
    for (const PaletteEntry& e : save.screen->Registers()) bytes.insert(bytes.end(), {e.red, e.green, e.blue});
    saves.push_back({save.pcx.filename().string(), testing::Fnv1a64(bytes)});
    return 1;
  }
  std::vector<std::pair<std::string, std::uint64_t>> saves;
};

// A search's devices: an in-memory screen, a keyboard that asks its
// sources at every poll, silence, a console into /dev/null.
struct Devices {
  Devices() : sink(std::fopen("/dev/null", "w")), console(sink, sink), keyboard(Keyboard::Pacing{1, {}}) {
    keyboard.AddSource(&events);
  }
  ~Devices() { std::fclose(sink); }
  std::FILE* sink;
  Console console;
  Screen screen;
  ScriptedEvents events;
  Keyboard keyboard;
  SilentSpeaker speaker;
  RecordingSaver images;
  SearchContext ctx{Platform{screen, keyboard, speaker, console, images}};
};

#define IFS_SAME(field)                                                                          \
  if (std::memcmp(&a.field, &b.field, sizeof a.field) != 0) {                                    \
    return ::testing::AssertionFailure() << #field << ": " << a.field << " against " << b.field; \
  }

::testing::AssertionResult SameState(const SearchState& a, const SearchState& b) {
  IFS_SAME(oldmode)
      IFS_SAME(state) IFS_SAME(x) IFS_SAME(y) IFS_SAME(xe) IFS_SAME(ye) IFS_SAME(det1) IFS_SAME(det2) IFS_SAME(p1)
          IFS_SAME(lsum) IFS_SAME(n) IFS_SAME(nsmall) IFS_SAME(nlarge) IFS_SAME(xmin) IFS_SAME(xmax) IFS_SAME(ymin)
              IFS_SAME(ymax) IFS_SAME(mapofs) IFS_SAME(run2) IFS_SAME(run1) IFS_SAME(colour) IFS_SAME(xnew)
                  IFS_SAME(ynew) IFS_SAME(xl) IFS_SAME(xh) IFS_SAME(yl) IFS_SAME(yh) IFS_SAME(dim) IFS_SAME(lyap)
                      IFS_SAME(d2max) IFS_SAME(xp) IFS_SAME(yp) IFS_SAME(
                          saverc) if (a.code != b.code || a.fname != b.fname) return ::testing::AssertionFailure()
      << "code or fname";
  if (a.coef != b.coef) return ::testing::AssertionFailure() << "coef";
  if (std::memcmp(a.palette.data(), b.palette.data(), sizeof a.palette) != 0) {
    return ::testing::AssertionFailure() << "palette";
  }
  return ::testing::AssertionSuccess();
}
#undef IFS_SAME

bool SameGenerator(Random a, Random b) { return a.NextBits() == b.NextBits() && a.NextBits() == b.NextBits(); }

bool SameScreen(const Screen& a, const Screen& b) {
  return a.Pixels() == b.Pixels() && a.Registers() == b.Registers() && a.GetVideoMode() == b.GetVideoMode();
}

// Refuses values at random in every lane: the orbit's, the Lyapunov sum,
// or the whole iteration, each about one step in `odds`.
class RandomRefusals final : public LaneFaults {
 public:
  explicit RandomRefusals(unsigned odds) : odds_(odds) {}
  LaneRefusals Next() override {
    LaneRefusals r;
    for (int l = 0; l < kSearchLanes; ++l) {
      if (rng_.NextBits() % odds_ == 0) r.orbit |= 1 << l;
      if (rng_.NextBits() % odds_ == 0) r.lyapunov |= 1 << l;
      if (rng_.NextBits() % odds_ == 0) r.iteration |= 1 << l;
    }
    return r;
  }

 private:
  unsigned odds_;
  Random rng_{17};
};

#if defined(__x86_64__)  // the kernel is built for x86-64 alone

// The poster kernel's cases: attractors found by the search, and the
// corner cases of the rules (a first column zero keeps the map, zero
// coefficients, singular maps never or always chosen, two singular maps,
// orbits that shrink to zero through the subnormals, one that escapes).
struct CodeCase {
  const char* code;
  bool accepted;  // runs to its acceptance in iteration 201001
  bool vanishes;  // its separation vanishes or its orbit runs through the subnormals: the engine's
};
const CodeCase kCases[] = {
    {"aFISIIAWONGAR", true, false},  {"aOUKYRJTHQNNX", true, false},  {"aHGSLSECUWCER", true, false},
    {"aTSOHEGJVDXDU", true, false},  {"aMRHONNSMMSMM", false, false}, {"aSMMSQQSMMSAA", false, false},
    {"aMMMMMMRPPRQQ", true, false},  {"aRPPRQQMMMMMM", true, false},  {"aMQMMMMMMMMMM", false, true},
    {"aMMMMMMMMMMMM", false, true},  {"aMSMJMMSMMSMM", true, true},   {"aNMMNMMHMMHMM", true, true},
    {"aYMMYMMMMMMMM", false, false}, {"aCTUJFMMHSQLH", false, false}, {"aEBFBAMDOWOLS", false, false},
    {"aGIJOONFBNCRW", false, false},
};
constexpr int kCodeCount = int(std::size(kCases));

// A context at the start of `code`, its screen in text mode as a search
// starts, dim as an earlier candidate might have left it (so that codes
// without a close return of their own run on to their end).
void StartOn(Devices& d, const char* code, unsigned stream) {
  SearchState& s = d.ctx.s;
  s.palette = BuildPalette();
  s.dim = 1.5;
  StartCandidate(s, *CoefficientsOf(code));
  d.ctx.rng = Random::ForStream(23, stream);
}

class LaneKernelTest : public ::testing::TestWithParam<unsigned> {};

// Each code in a lane and again by Iterate on its own; after every step
// both records and generators are the same, until the candidate ends, in
// the same iteration, with the same screens and saves.
TEST_P(LaneKernelTest, EveryFieldAfterEveryIterationIsTheEngines) {
  if (!SearchLanesAvailable()) GTEST_SKIP() << "no AVX2 and FMA";
  const unsigned odds = GetParam();
  constexpr double kIterations = 201005;
  std::vector<std::unique_ptr<Devices>> lanes(kCodeCount), engine(kCodeCount);
  for (int first = 0; first < kCodeCount; first += kSearchLanes) {
    RandomRefusals refusals(odds);
    LaneKernel kernel(odds != 0 ? &refusals : nullptr);
    for (int l = 0; l < kSearchLanes; ++l) {
      const int k = first + l;
      lanes[k] = std::make_unique<Devices>();
      engine[k] = std::make_unique<Devices>();
      StartOn(*lanes[k], kCases[k].code, unsigned(k));
      StartOn(*engine[k], kCases[k].code, unsigned(k));
      kernel.Attach(l, lanes[k]->ctx);
    }
    while (kernel.attached() != 0) {
      const int before = kernel.attached();
      const int left = kernel.Step();
      for (int l = 0; l < kSearchLanes; ++l) {
        if (((before >> l) & 1) == 0) continue;
        const int k = first + l;
        SearchContext& got = lanes[k]->ctx;
        SearchContext& want = engine[k]->ctx;
        Iterate(want);
        ASSERT_EQ((left >> l) & 1, want.s.state != STATE_ITERATE) << kCases[k].code << " at " << want.s.n;
        if (((left >> l) & 1) == 0) kernel.Sync(l);
        ASSERT_TRUE(SameState(got.s, want.s)) << kCases[k].code << " after iteration " << want.s.n - 1;
        ASSERT_TRUE(SameGenerator(got.rng, want.rng)) << kCases[k].code << " after iteration " << want.s.n - 1;
        ASSERT_EQ(got.stats.accepted, want.stats.accepted);
        const bool last = ((left >> l) & 1) || want.s.n > kIterations;
        if (last || std::uint64_t(want.s.n) % 4096 == 0) {
          ASSERT_TRUE(SameScreen(lanes[k]->screen, engine[k]->screen)) << kCases[k].code << " at " << want.s.n;
        }
        if (last) {
          EXPECT_EQ(lanes[k]->images.saves, engine[k]->images.saves) << kCases[k].code;
          if (((left >> l) & 1) == 0) kernel.Detach(l);
        }
      }
    }
    for (int l = 0; l < kSearchLanes; ++l) {
      // The vector path does all but the set-ups and the end, unless the
      // separation vanishes or the orbit runs through the subnormals;
      // refusing, it leaves many iterations to the engine.
      const int k = first + l;
      const double iterations = engine[k]->ctx.s.n - 1;
      if (odds == 0 && !kCases[k].vanishes) {
        EXPECT_LE(kernel.engine_iterations(l), 5u) << kCases[k].code;
      }
      if (odds != 0) {
        EXPECT_GT(double(kernel.engine_iterations(l)), iterations / 16) << kCases[k].code;
      }
      if (kCases[k].accepted) {
        EXPECT_EQ(iterations, 201001) << kCases[k].code;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Refusals, LaneKernelTest, ::testing::Values(0u, 8u),
                         [](const auto& info) { return info.param == 0 ? "None" : "OneInEight"; });
#endif

// What a whole search leaves behind, to compare two runs of it.
struct Outcome {
  SearchStats stats;
  std::vector<Find> finds;
  std::vector<FormMeasures> forms;
  std::vector<std::pair<std::string, std::uint64_t>> saves;
  SearchState s;
  Random rng;
  std::vector<std::uint8_t> pixels;
  std::string printed;
};

// Ends its search after `quota` finds, as the command line's reporter does.
class Quota final : public SearchListener {
 public:
  explicit Quota(unsigned quota) : quota_(quota) {}
  bool OnAccepted(SearchContext& ctx) override {
    finds.push_back({.code = ctx.s.code,
                     .file = ctx.s.fname,
                     .lyapunov = ctx.s.lyap,
                     .dimension = ctx.s.dim,
                     .candidate = ctx.stats.candidates,
                     .iterations = IterationsSoFar(ctx) + 1,
                     .seed = ctx.seed,
                     .stream = ctx.options.stream});
    forms.push_back(ctx.form);
    return ctx.stats.accepted < quota_;
  }
  std::vector<Find> finds;
  std::vector<FormMeasures> forms;

 private:
  unsigned quota_;
};

struct Search {
  Search(std::uint64_t seed, unsigned stream, unsigned quota, long key_at, const Thresholds& bounds) : quota(quota) {
    d.ctx.options.seed = seed;
    d.ctx.options.stream = stream;
    d.ctx.options.thresholds = bounds;
    d.ctx.listener = &this->quota;
    d.events.script = [this, key_at] { return d.events.pumps == key_at ? KeyPress::Char('q') : KeyPress{}; };
  }
  Outcome Result() const {
    return {d.ctx.stats, quota.finds, quota.forms, d.images.saves, d.ctx.s, d.ctx.rng, d.screen.Pixels(), ""};
  }
  Devices d;
  Quota quota;
};

struct RunCase {
  std::uint64_t seed;
  unsigned searches;
  unsigned quota;
  long key_at;    // the poll of the first search (numbered from 1) that sees a key; 0: none
  unsigned odds;  // refusals: about one step in `odds` per kind and lane, 0: none
  bool engine;
  Thresholds bounds = {};
  long key_step = 7919;  // search j sees its key key_step x j polls later
};

void PrintTo(const RunCase& c, std::ostream* os) {
  *os << "seed " << c.seed << ", " << c.searches << " searches, quota " << c.quota << ", key " << c.key_at << ", odds "
      << c.odds << (c.engine ? ", engine" : "") << ", bounds " << c.bounds.dim_min << " " << c.bounds.lyap_max;
}

class RunSearchLanesTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunSearchLanesTest, EachSearchIsRunSearchOnItsOwn) {
  const RunCase c = GetParam();
  if (!c.engine && !SearchLanesAvailable()) GTEST_SKIP() << "no AVX2 and FMA";
  std::vector<std::unique_ptr<Search>> side, alone;
  std::vector<SearchContext*> contexts;
  for (unsigned j = 0; j < c.searches; ++j) {
    // Search j stops after j % 3 + quota finds: they end at different times.
    const unsigned quota = c.quota + j % 3;
    const long key = c.key_at > 0 ? c.key_at + long(j) * c.key_step : -1;
    side.push_back(std::make_unique<Search>(c.seed, j, quota, key, c.bounds));
    alone.push_back(std::make_unique<Search>(c.seed, j, quota, key, c.bounds));
    contexts.push_back(&side.back()->d.ctx);
  }
  RandomRefusals refusals(c.odds);
  LaneOptions options;
  options.engine = c.engine;
  options.faults = c.odds != 0 ? &refusals : nullptr;
  EXPECT_EQ(RunSearchLanes(contexts, options), 0);
  for (unsigned j = 0; j < c.searches; ++j) {
    EXPECT_EQ(RunSearch(alone[j]->d.ctx), 0);
    const Outcome got = side[j]->Result(), want = alone[j]->Result();
    const SearchStats& a = got.stats;
    const SearchStats& b = want.stats;
    EXPECT_EQ(std::tie(a.candidates, a.accepted, a.iterations, a.escaped, a.rejected_dimension, a.rejected_lyapunov,
                       a.rejected_both, a.degenerate, a.picks),
              std::tie(b.candidates, b.accepted, b.iterations, b.escaped, b.rejected_dimension, b.rejected_lyapunov,
                       b.rejected_both, b.degenerate, b.picks))
        << "search " << j;
    ASSERT_EQ(got.finds.size(), want.finds.size()) << "search " << j;
    for (std::size_t k = 0; k < want.finds.size(); ++k) {
      const Find& f = got.finds[k];
      const Find& g = want.finds[k];
      EXPECT_EQ(std::tie(f.code, f.file, f.candidate, f.iterations, f.stream),
                std::tie(g.code, g.file, g.candidate, g.iterations, g.stream));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(f.lyapunov), std::bit_cast<std::uint64_t>(g.lyapunov)) << f.code;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(f.dimension), std::bit_cast<std::uint64_t>(g.dimension)) << f.code;
      // The measures of its form, made at its acceptance, are the same numbers.
      const FormMeasures& m = got.forms[k];
      const FormMeasures& n = want.forms[k];
      EXPECT_EQ(std::bit_cast<std::uint64_t>(m.coverage), std::bit_cast<std::uint64_t>(n.coverage)) << f.code;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(m.spread), std::bit_cast<std::uint64_t>(n.spread)) << f.code;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(m.balance), std::bit_cast<std::uint64_t>(n.balance)) << f.code;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(m.worth), std::bit_cast<std::uint64_t>(n.worth)) << f.code;
      EXPECT_EQ(m.worth, WorthOfCode(f.code)) << f.code;  // a function of the code alone
      EXPECT_GT(m.coverage, 0) << f.code;
      EXPECT_GT(m.spread, 0) << f.code;
    }
    EXPECT_EQ(got.saves, want.saves) << "search " << j;
    EXPECT_TRUE(SameState(got.s, want.s)) << "search " << j;
    EXPECT_TRUE(SameGenerator(got.rng, want.rng)) << "search " << j;
    EXPECT_EQ(got.pixels, want.pixels) << "search " << j;
  }
}

// Many streams, more searches than one kernel holds (the groups are
// packed as searches end), refusals, keys seen in the middle of a
// candidate (all in the same iteration in one case), tighter bounds of the
// test, and the engine's turn-taking.
const RunCase kRunCases[] = {
    {3, 8, 1, 0, 0, false},
    {5, 11, 1, 0, 0, false},
    {7, 19, 1, 0, 0, false},
    {11, 9, 1, 0, 6, false},
    {13, 8, 2, 150000, 0, false},
    {2, 3, 1, 0, 0, true},
    {17, 10, 0, 400000, 0, false},
    {19, 8, 1, 0, 0, false, {1.4, -0.35}},
    {23, 12, 5, 300000, 0, false, {}, 0},
};

INSTANTIATE_TEST_SUITE_P(Runs, RunSearchLanesTest, ::testing::ValuesIn(kRunCases));

}  // namespace
}  // namespace ifs
