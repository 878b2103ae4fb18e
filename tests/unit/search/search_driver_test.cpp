// The driver: the order of the checks that end an iteration, the loop of
// candidates, start-up and the exit sequence.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>

#include "drawing/palette.h"
#include "output/image_names.h"
#include "search/accept.h"
#include "search/driver_checks.h"
#include "search/search_driver.h"
#include "state/code.h"
#include "steps/new_candidate.h"
#include "test_support.h"

namespace ifs {
namespace {

using testing::Fnv1a64;
using testing::Headless;
using testing::RecordingDisplay;

constexpr std::uint64_t kSeed = 2;  // its first accepted attractor is its 14th candidate

// Ends the search after a number of accepted attractors, and remembers
// each.
class StopAfter final : public SearchListener {
 public:
  explicit StopAfter(int count) : left_(count) {}
  bool OnAccepted(SearchContext& ctx) override {
    codes.push_back(ctx.s.code);
    accepted_at.push_back(ctx.s.n);
    candidates_at.push_back(ctx.stats.candidates);
    return --left_ > 0;
  }
  std::vector<std::string> codes;
  std::vector<double> accepted_at;
  std::vector<std::uint64_t> candidates_at;

 private:
  int left_;
};

// ------------------------------------------- the checks of one iteration

struct CheckCase {
  const char* name;
  double n;
  double dim;
  bool escape, key;
  std::int16_t state;
  bool saved;
};
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// A candidate that passes every test: two halving maps, the Lyapunov sum
// their iterations give, a box, and a dimension of 1.5 of its own that
// cannot change (d2max 0 counts no more returns). The screen is in the graphics mode, as the set-up
// of iteration 1000 leaves it. One iteration is run with the case's
// changes.
class CheckOrderTest : public ::testing::TestWithParam<CheckCase> {
 protected:
  void SetUp() override {
    const CheckCase& c = GetParam();
    StartCandidate(h.ctx.s, *CoefficientsOf("aRMMRNNRMMRPP"));
    h.screen.SetMode800x600();
    SearchState& s = h.ctx.s;
    s.n = c.n;
    s.lsum = (c.n - 1) * std::log(0.25);
    s.dim = c.dim;
    s.nsmall = 1;
    s.nlarge = 40;
    s.xmin = s.ymin = -1;
    s.xmax = s.ymax = 1;
    s.d2max = 0;
    if (c.escape) s.x = 3e6;  // its image is 1.5e6 away
    if (c.key) h.events.script = [] { return KeyPress::Char('q'); };
  }
  Headless h;
};

TEST_P(CheckOrderTest, OneIteration) {
  const CheckCase& c = GetParam();
  const SearchState& s = h.ctx.s;
  Iterate(h.ctx);
  EXPECT_EQ(s.state, c.state);
  EXPECT_EQ(std::filesystem::exists(h.dir / ImageFileName(s.code)), c.saved);
  EXPECT_EQ(h.ctx.stats.accepted, c.saved ? 1u : 0u);
  EXPECT_EQ(h.speaker.beeps(), c.saved ? 1 : 0);
  EXPECT_EQ(h.speaker.tones().size(), c.saved ? 2u : 0u);
  // The point and the counter advance whatever was decided.
  EXPECT_EQ(s.n, c.n + 1);
  EXPECT_EQ(s.x, s.xnew);
  EXPECT_EQ(s.y, s.ynew);
}

// Two maps that halve towards the origin: the orbit falls onto that point,
// makes no close return of its own and would live on the dimension of the
// candidate before it. At its end it is turned away as after any rejection:
// no image, no sound, no record, and the search goes on.
TEST(DegenerateCandidateTest, FallsOntoAPointAfterARealAttractor) {
  Headless h;
  h.ctx.s.palette = BuildPalette();
  StartCandidate(h.ctx.s, *CoefficientsOf("aRMMRMMRMMRMM"));
  h.ctx.s.dim = 1.6;  // what the candidate before it left
  struct Told final : SearchListener {
    int finds = 0;
    bool OnAccepted(SearchContext&) override {
      ++finds;
      return true;
    }
  } told;
  h.ctx.listener = &told;
  while (h.ctx.s.state == STATE_ITERATE) Iterate(h.ctx);
  EXPECT_EQ(h.ctx.s.n, 201002.0) << "it ran to its end";
  EXPECT_EQ(h.ctx.s.state, STATE_NEW);
  EXPECT_EQ(h.ctx.s.dim, 1.6) << "never an estimate of its own";
  EXPECT_EQ(h.ctx.s.nsmall, 0.0);
  EXPECT_EQ(h.ctx.stats.accepted, 0u);
  EXPECT_EQ(h.ctx.stats.degenerate, 1u);
  EXPECT_EQ(told.finds, 0);
  EXPECT_EQ(h.speaker.beeps(), 0);
  EXPECT_TRUE(h.speaker.tones().empty());
  EXPECT_TRUE(h.dir.Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Driver, CheckOrderTest,
    ::testing::Values(CheckCase{"Iteration201000GoesOn", 201000, 1.5, false, false, STATE_ITERATE, false},
                      CheckCase{"Iteration201001Accepts", 201001, 1.5, false, false, STATE_NEW, true},
                      CheckCase{"KeyInTheAcceptingIteration", 201001, 1.5, false, true, STATE_QUIT, true},
                      CheckCase{"AcceptanceAndEscape", 201001, 1.5, true, false, STATE_NEW, true},
                      CheckCase{"NoEstimateInIteration998", 998, 0, false, false, STATE_ITERATE, false},
                      CheckCase{"NoEstimateInIteration999", 999, 0, false, false, STATE_NEW, false},
                      CheckCase{"KeyInARejectingIteration", 999, 0, false, true, STATE_QUIT, false},
                      CheckCase{"EscapeInTheFirstIteration", 1, 1.5, true, false, STATE_NEW, false},
                      CheckCase{"KeyInAnEscapingIteration", 1, 1.5, true, true, STATE_QUIT, false},
                      CheckCase{"KeyAlone", 5000, 1.5, false, true, STATE_QUIT, false}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// A candidate whose orbit settles on one point never gets a dimension
// estimate. The first candidate of a run (dim still 0) survives until
// iteration 999 and ends there; a later one is judged by the estimate the
// previous candidate left.
TEST(DriverLoopTest, CandidateWithoutEstimate) {
  const struct {
    double carried_dim;
    double ends_in;  // 0: still running
  } kCases[] = {{0.0, 999}, {0.9, 999}, {1.5, 0}};
  for (const auto& c : kCases) {
    Headless h;
    h.ctx.s.dim = c.carried_dim;
    StartCandidate(h.ctx.s, *CoefficientsOf("aRMMRPPRMMRPP"));
    double ended = 0;
    while (h.ctx.s.n <= 1500 && ended == 0) {
      const double n = h.ctx.s.n;
      Iterate(h.ctx);
      if (h.ctx.s.state != STATE_ITERATE) ended = n;
    }
    EXPECT_EQ(ended, c.ends_in) << "carried dim " << c.carried_dim;
    EXPECT_EQ(h.ctx.s.dim, c.carried_dim);
  }
}

// --------------------------------------------------------- whole runs

TEST(RunSearchTest, NoAdapter) {
  RecordingDisplay display(false);
  Headless h(kSeed, &display);
  const int status = RunSearch(h.ctx);
  EXPECT_NE(status, 0);
  EXPECT_EQ(h.Printed(), "Computer does not supprt SVGA modes\n");
  EXPECT_EQ(display.detections, 1);
  EXPECT_EQ(display.entered, 0) << "no graphics mode is ever set";
  EXPECT_FALSE(h.screen.InGraphics());
  EXPECT_EQ(h.ctx.stats.candidates, 0u);
  EXPECT_EQ(h.ctx.s.palette, Palette{}) << "no palette is built";
  EXPECT_EQ(h.events.pumps, 0);
  EXPECT_TRUE(h.dir.Entries().empty());
}

TEST(RunSearchTest, AcceptsInIteration201001) {
  Headless h(kSeed);
  StopAfter stop(2);
  h.ctx.listener = &stop;
  EXPECT_EQ(RunSearch(h.ctx), 0);
  ASSERT_EQ(stop.accepted_at.size(), 2u);
  for (double n : stop.accepted_at) EXPECT_EQ(n, 201001.0);
  EXPECT_EQ(h.ctx.stats.accepted, 2u);
  EXPECT_EQ(h.ctx.s.state, STATE_QUIT);
  EXPECT_EQ(h.dir.Entries(), (std::vector<std::string>{ImageFileName(stop.codes[0]), ImageFileName(stop.codes[1])}));
}

// A key seen in the iteration that accepts: caption, beep, file and tones
// are all produced, then the search ends without drawing a new candidate.
TEST(RunSearchTest, KeyInTheAcceptingIteration) {
  for (KeyPress key : {KeyPress::Char(' '), KeyPress::Extended('H')}) {
    Headless h(kSeed);
    StopAfter watch(100);
    h.ctx.listener = &watch;
    h.events.script = [&] { return h.ctx.s.n > 201000 ? key : KeyPress{}; };
    EXPECT_EQ(RunSearch(h.ctx), 0);
    ASSERT_EQ(watch.codes.size(), 1u);
    EXPECT_EQ(h.ctx.stats.candidates, watch.candidates_at[0]) << "no candidate after the key";
    EXPECT_EQ(h.ctx.s.code, watch.codes[0]);
    EXPECT_EQ(h.ctx.s.state, STATE_QUIT);
    EXPECT_EQ(h.speaker.beeps(), 1);
    EXPECT_EQ(h.speaker.tones(), (std::vector<Tone>{{1193, 10}, {1590, 10}}));
    EXPECT_EQ(h.dir.Entries(), std::vector<std::string>{ImageFileName(watch.codes[0])});
  }
}

TEST(RunSearchTest, KeyInARejectingIteration) {
  Headless h(kSeed);
  h.events.script = [&] { return h.ctx.s.state == STATE_NEW ? KeyPress::Char('x') : KeyPress{}; };
  EXPECT_EQ(RunSearch(h.ctx), 0);
  EXPECT_EQ(h.ctx.stats.candidates, 1u) << "no new candidate is drawn";
  EXPECT_EQ(h.ctx.stats.accepted, 0u);
  EXPECT_EQ(h.ctx.s.state, STATE_QUIT);
  EXPECT_EQ(double(h.events.pumps), h.ctx.s.n - 1) << "one poll per iteration";
  EXPECT_TRUE(h.dir.Entries().empty());
}

// The console on a terminal, to see the clears of the text screen.
class PtyConsole {
 public:
  PtyConsole() {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    out_ = ::fdopen(slave_, "w");
    err_ = std::tmpfile();
    console_.emplace(out_, err_);
  }
  ~PtyConsole() {
    if (out_ != nullptr) std::fclose(out_);
    if (err_ != nullptr) std::fclose(err_);
    if (master_ >= 0) ::close(master_);
  }
  Console* console() { return console_ ? &*console_ : nullptr; }
  std::string Written() {
    std::string text;
    char buf[256];
    pollfd p{master_, POLLIN, 0};
    while (::poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) {
      const ssize_t got = ::read(master_, buf, sizeof buf);
      if (got <= 0) break;
      text.append(buf, std::size_t(got));
    }
    return text;
  }

 private:
  int master_ = -1, slave_ = -1;
  std::FILE* out_ = nullptr;
  std::FILE* err_ = nullptr;
  std::optional<Console> console_;
};

// Start-up leaves the text screen cleared and no graphics mode set; the
// first candidate to reach iteration 1000 enters the graphics mode; the
// exit sequence goes back to the text mode and clears the text screen.
TEST(RunSearchTest, StartAndExitSequence) {
  RecordingDisplay display;
  PtyConsole pty;
  ASSERT_NE(pty.console(), nullptr) << "no pseudo-terminal";
  Headless h(kSeed, &display, nullptr, pty.console());
  std::vector<double> entered_at;
  display.on_enter = [&] { entered_at.push_back(h.ctx.s.n); };
  StopAfter stop(1);
  h.ctx.listener = &stop;

  EXPECT_EQ(h.screen.GetVideoMode(), kTextMode);
  EXPECT_EQ(RunSearch(h.ctx), 0);
  EXPECT_EQ(entered_at, std::vector<double>{1000.0});
  EXPECT_EQ(display.left, 1);
  EXPECT_EQ(h.screen.GetVideoMode(), kTextMode);
  EXPECT_EQ(h.ctx.s.oldmode, kTextMode);
  EXPECT_EQ(pty.Written(), "\x1b[2J\x1b[H\x1b[2J\x1b[H") << "cleared after the detection and at exit";
}

// A candidate that ends before iteration 1000 leaves the screen alone: the
// accepted attractor stays there until the next set-up.
TEST(RunSearchTest, PictureStaysUntilTheNextSetUp) {
  Headless h(kSeed);
  StopAfter stop(3);
  h.ctx.listener = &stop;
  std::uint64_t picture = 0;
  bool waiting = false;  // for the set-up of a candidate after an acceptance
  int checked = 0, unchanged = 0;
  h.events.script = [&] {
    const SearchState& s = h.ctx.s;
    if (s.n > 201000) {
      picture = Fnv1a64(h.screen.Pixels());  // attractor and caption, as saved
      waiting = true;
    } else if (waiting && s.n >= 1000) {
      waiting = false;
    } else if (waiting && s.state == STATE_NEW) {
      ++checked;
      unchanged += Fnv1a64(h.screen.Pixels()) == picture;
    }
    return KeyPress{};
  };
  RunSearch(h.ctx);
  ASSERT_EQ(h.ctx.stats.accepted, 3u);
  EXPECT_GT(checked, 0) << "seed " << kSeed << " should reject candidates early after an acceptance";
  EXPECT_EQ(unchanged, checked);
}

TEST(RunSearchTest, SeedAndStream) {
  struct Start final : SearchListener {
    void OnStart(SearchContext& ctx) override {
      seed = ctx.seed;
      rng = ctx.rng;
    }
    bool OnAccepted(SearchContext&) override { return false; }
    std::uint64_t seed = 0;
    Random rng;
  };
  std::vector<std::string> first_codes;
  for (unsigned stream : {0u, 1u}) {
    Headless h(kSeed);
    h.ctx.options.stream = stream;
    Start start;
    h.ctx.listener = &start;
    int polls = 0;
    h.events.script = [&] { return ++polls == 1 ? KeyPress::Char('q') : KeyPress{}; };
    RunSearch(h.ctx);
    EXPECT_EQ(start.seed, kSeed);
    Random expected = Random::ForStream(kSeed, stream);
    EXPECT_EQ(start.rng.NextBits(), expected.NextBits());
    first_codes.push_back(h.ctx.s.code);
    EXPECT_EQ(h.ctx.stats.candidates, 1u);
  }
  EXPECT_NE(first_codes[0], first_codes[1]);
}

}  // namespace
}  // namespace ifs
