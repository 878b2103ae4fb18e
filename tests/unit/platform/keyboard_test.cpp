// The keyboard poll: how often its sources are asked, and keys from a real
// terminal.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/keyboard.h"
#include "platform/terminal_input.h"
#include "search/search_driver.h"
#include "test_support.h"

namespace ifs {
namespace {

using namespace std::chrono_literals;
using testing::Headless;
using testing::ScriptedEvents;

TEST(KeyboardTest, SourcesAreAskedEveryFewCalls) {
  const struct {
    int calls_per_check, polls, pumps;
  } kCases[] = {{1, 10, 10}, {2, 10, 5}, {4, 9, 3}, {4, 8, 2}, {1024, 3000, 3}};
  for (const auto& c : kCases) {
    Keyboard keyboard(Keyboard::Pacing{c.calls_per_check, 0us});
    ScriptedEvents source;
    keyboard.AddSource(&source);
    for (int k = 0; k < c.polls; ++k) keyboard.PollKey();
    EXPECT_EQ(source.pumps, c.pumps) << c.calls_per_check << " calls per check, " << c.polls << " polls";
  }
}

TEST(KeyboardTest, SourcesAreAskedAtMostOncePerInterval) {
  Keyboard keyboard(Keyboard::Pacing{1, std::chrono::microseconds(24h)});
  ScriptedEvents source;
  keyboard.AddSource(&source);
  for (int k = 0; k < 1000; ++k) keyboard.PollKey();
  EXPECT_LE(source.pumps, 1);

  // Over a stretch of time T the sources are asked at most T / interval + 1
  // times, and they are asked again once the interval has passed.
  Keyboard paced(Keyboard::Pacing{1, std::chrono::microseconds(20ms)});
  ScriptedEvents timed;
  paced.AddSource(&timed);
  const auto start = std::chrono::steady_clock::now();
  auto now = start;
  while (timed.pumps < 4 && now - start < 10s) {
    paced.PollKey();
    now = std::chrono::steady_clock::now();
  }
  EXPECT_EQ(timed.pumps, 4);
  EXPECT_LE(timed.pumps, (now - start) / 20ms + 1);
}

// Every source is pumped in every check, even after one has given a key;
// the first key wins.
TEST(KeyboardTest, EverySourceIsPumped) {
  Keyboard keyboard(Keyboard::Pacing{1, 0us});
  ScriptedEvents quiet, first, second;
  first.script = [] { return KeyPress::Char('a'); };
  second.script = [] { return KeyPress::Extended('H'); };
  keyboard.AddSource(&quiet);
  keyboard.AddSource(&first);
  keyboard.AddSource(&second);
  const KeyPress key = keyboard.PollKey();
  EXPECT_EQ(key.str(), "a");
  EXPECT_EQ(quiet.pumps, 1);
  EXPECT_EQ(first.pumps, 1);
  EXPECT_EQ(second.pumps, 1);

  first.script = nullptr;
  EXPECT_EQ(keyboard.PollKey().str(), std::string("\0H", 2));
  quiet.script = second.script = nullptr;
  EXPECT_TRUE(keyboard.PollKey().empty());
}

// ------------------------------------------------------------ terminal

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) GTEST_SKIP() << "no pseudo-terminal";
  }
  void TearDown() override {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
  void Type(std::string_view keys) {
    ASSERT_EQ(::write(master, keys.data(), keys.size()), ssize_t(keys.size()));
    pollfd p{slave, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1) << "the keys never reached the terminal";
  }
  termios Mode() const {
    termios t{};
    ::tcgetattr(slave, &t);
    return t;
  }
  int master = -1, slave = -1;
};

TEST_F(TerminalTest, RawWhileActiveRestoredAfter) {
  const termios before = Mode();
  ASSERT_TRUE(before.c_lflag & ICANON);
  ASSERT_TRUE(before.c_lflag & ECHO);
  {
    TerminalInput input(slave);
    ASSERT_TRUE(input.active());
    const termios raw = Mode();
    EXPECT_FALSE(raw.c_lflag & ICANON);
    EXPECT_FALSE(raw.c_lflag & ECHO);
    EXPECT_FALSE(raw.c_lflag & ISIG) << "Ctrl-C arrives as a keystroke";
    EXPECT_EQ(raw.c_cc[VMIN], 0);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
  }
  const termios after = Mode();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

TEST_F(TerminalTest, KeysAreTakenOneKeystrokeAtATime) {
  TerminalInput input(slave);
  EXPECT_TRUE(input.Pump().empty()) << "nothing typed yet";
  const struct {
    const char* typed;
    KeyPress key;
  } kCases[] = {
      {"q", KeyPress::Char('q')},
      {" ", KeyPress::Char(' ')},
      {"\x03", KeyPress::Char('\x03')},  // Ctrl-C
      {"\x1b", KeyPress::Char('\x1b')},
      {"\x1b[A", KeyPress::Extended('A')},    // cursor up
      {"\x1b[15~", KeyPress::Extended('~')},  // F5
      {"\x1bOP", KeyPress::Extended('P')},    // F1
  };
  for (const auto& c : kCases) {
    Type(c.typed);
    const KeyPress key = input.Pump();
    EXPECT_EQ(key.str(), c.key.str()) << "typed " << ::testing::PrintToString(std::string(c.typed));
    EXPECT_TRUE(input.Pump().empty()) << "the whole keystroke is consumed";
  }
}

TEST(TerminalInputTest, NotATerminal) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    TerminalInput input(fds[0]);
    EXPECT_FALSE(input.active());
    ASSERT_EQ(::write(fds[1], "q", 1), 1);
    EXPECT_TRUE(input.Pump().empty());
  }
  ::close(fds[0]);
  ::close(fds[1]);
}

// A key typed on the terminal ends the search after its first iteration.
TEST_F(TerminalTest, AnyKeyEndsTheSearch) {
  for (std::string_view typed : {"x", "\x1b[B"}) {
    Headless h(2);
    TerminalInput input(slave);
    h.keyboard.AddSource(&input);
    Type(typed);
    EXPECT_EQ(RunSearch(h.ctx), 0);
    EXPECT_EQ(h.ctx.stats.candidates, 1u);
    EXPECT_EQ(h.ctx.s.n, 2.0) << "ended in the first iteration";
    EXPECT_EQ(h.ctx.s.state, STATE_QUIT);
  }
}

}  // namespace
}  // namespace ifs
