// A planned run carried out, with its threads: a signal that stops the run
// while finds' saves are still queued (stdout held full, so the writers
// cannot report) leaves every accepted find reported, every file whole and
// no temporary; and the search shown on the program's thread, held back by
// the rate and the pause, holds back only itself while the others run in
// lanes, and a signal ends its pause at once.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "plan/run_plan.h"
#include "platform/signal_watch.h"
#include "run/search_run.h"
#include "run/terminal_lines.h"
#include "search/search_lanes.h"
#include "test_support.h"

namespace ifs {
namespace {

using testing::TempDir;
using Clock = std::chrono::steady_clock;

// Longer than any wait here should take, even in a sanitizer build on a
// busy machine, and shorter than ctest's limit.
constexpr auto kPatience = std::chrono::seconds(240);

// The run's stdout: a pipe of one page, which the test reads when it
// chooses, so that a writer that has a record to print waits until then.
class RecordPipe {
 public:
  RecordPipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) std::abort();
    read_ = fds[0];
    ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
    write_ = fds[1];
    out_ = ::fdopen(fds[1], "w");
  }
  ~RecordPipe() {
    CloseWriter();
    ::close(read_);
  }

  std::FILE* out() const { return out_; }
  void CloseWriter() {
    if (out_ != nullptr) std::fclose(out_);
    out_ = nullptr;
  }

  // The bytes written and not yet read.
  std::size_t Waiting() const {
    int n = 0;
    ::ioctl(read_, FIONREAD, &n);
    return std::size_t(n);
  }
  // Whether a thread of this process is inside a write to the pipe (held
  // there, once the pipe is full): as /proc says of each thread's system call.
  bool WriterHeld() const {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
      std::ifstream in(task.path() / "syscall");
      long number = -1;
      std::string fd;
      if (in >> number >> fd && number == SYS_write && std::stol(fd, nullptr, 16) == write_) return true;
    }
    return false;
  }
  // Reads until `until` holds or the writer is closed (or patience runs
  // out); whether `until` held.
  template <typename Until>
  bool ReadUntil(Until until) {
    const auto deadline = Clock::now() + kPatience;
    while (!until() && !ended_ && Clock::now() < deadline) {
      pollfd p{read_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      const ssize_t got = ::read(read_, buf, sizeof buf);
      if (got <= 0) ended_ = true;
      if (got > 0) text_.append(buf, std::size_t(got));
    }
    return until();
  }
  // Reads everything until the writer is closed; whether it was.
  bool ReadToEnd() {
    return ReadUntil([this] { return ended_; });
  }

  const std::string& text() const { return text_; }
  // The whole lines read so far, each a JSON record.
  std::vector<nlohmann::json> Records() const {
    std::vector<nlohmann::json> records;
    std::size_t at = 0;
    for (std::size_t end; (end = text_.find('\n', at)) != std::string::npos; at = end + 1) {
      records.push_back(nlohmann::json::parse(text_.substr(at, end - at)));
    }
    return records;
  }

 private:
  int read_ = -1;
  int write_ = -1;  // the descriptor of out_
  std::FILE* out_ = nullptr;
  bool ended_ = false;
  std::string text_;
};

RunPlan Plan(unsigned jobs, std::optional<std::uint64_t> count, bool shown) {
  RunRequest request;
  request.jobs = jobs;
  request.count = count;
  request.window = shown;  // the first search on this thread (drawn in memory: the options say headless)
  request.headless = !shown;
  RunPlan plan;
  std::string why;
  EXPECT_TRUE(PlanRun(request, Machine{2, SearchLanesAvailable(), false}, plan, why)) << why;
  return plan;
}

SearchRunOptions Options(std::uint64_t seed, const TempDir& dir) {
  SearchRunOptions o;
  o.seed = seed;
  o.output = dir.path();
  o.json = true;
  o.backend = BackendChoice::kHeadless;
  o.quiet = true;
  return o;
}

// The run's stderr, read back at the end.
struct ErrFile {
  ErrFile() : file(std::tmpfile()) {}
  ~ErrFile() { std::fclose(file); }
  std::FILE* file;
};

TEST(SearchRunTest, AStopWhileSavesAreQueuedReportsEveryFindWithItsWholeFile) {
  TempDir dir;
  SignalWatch signals;  // before any thread, so that every thread keeps the signals blocked
  RecordPipe records;
  ErrFile err;
  TerminalLines lines(records.out(), err.file);
  const RunPlan plan = Plan(16, std::nullopt, false);
  ASSERT_FALSE(plan.shown);
  RunTotals totals;
  int rc = -1;
  std::thread runner([&] {
    rc = RunSearches(plan, Options(11, dir), signals, lines, nullptr, totals);
    records.CloseWriter();
  });

  // A few finds reported, then stdout left full: the writer that reports
  // next is held in its write, and the saves taken meanwhile queue up
  // behind it.
  ASSERT_TRUE(records.ReadUntil([&] { return records.Records().size() >= 3; })) << "no finds came";
  const std::size_t read_before = records.text().size();
  const auto deadline = Clock::now() + kPatience;
  while (!records.WriterHeld() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(records.WriterHeld()) << "the records never filled stdout";
  const std::size_t waiting = records.Waiting();
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);

  ASSERT_TRUE(records.ReadToEnd());
  runner.join();
  EXPECT_EQ(rc, 0) << testing::ReadText(err.file);
  EXPECT_EQ(signals.Signal(), SIGTERM);
  EXPECT_GT(records.text().size(), read_before + waiting) << "no find was reported after the stop";
  EXPECT_EQ(records.text().back(), '\n');

  // Every accepted find has its record, and every record names a whole
  // PCX file; nothing else is in the folder, not even a temporary.
  const std::vector<nlohmann::json> found = records.Records();
  EXPECT_EQ(found.size(), totals.stats.accepted);
  std::set<std::string> named;
  for (const nlohmann::json& find : found) {
    const std::string file = find.at("file");
    ASSERT_FALSE(file.empty()) << find.dump();
    named.insert(file);
  }
  const std::vector<std::string> entries = dir.Entries();
  EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()), named);
  for (const std::string& file : named) {
    const std::vector<std::uint8_t> bytes = testing::ReadBytes(dir / file);
    ASSERT_GT(bytes.size(), 128u + 769u) << file;  // header, pixels, the palette after them
    EXPECT_EQ(bytes[0], 0x0A) << file;
    EXPECT_EQ(bytes[bytes.size() - 769], 0x0C) << file << ": the palette's mark";
  }
}

TEST(SearchRunTest, TheRateAndThePauseHoldOnlyTheSearchShownAndASignalEndsThePause) {
  TempDir dir;
  SignalWatch signals;
  RecordPipe records;
  ErrFile err;
  TerminalLines lines(records.out(), err.file);
  // Three searches of two finds each: the first on this thread, the other
  // two in lanes on threads.
  const RunPlan plan = Plan(3, 6, true);
  ASSERT_TRUE(plan.shown);
  SearchRunOptions o = Options(3, dir);
  // The shown search's first find (seed 3, stream 0) comes after 220,781
  // iterations: at this rate, after two seconds and more.
  constexpr double kRate = 100000;
  o.rate = kRate;
  o.pause = 3600;
  RunTotals totals;
  int rc = -1;
  const auto start = Clock::now();
  std::thread runner([&] {
    rc = RunSearches(plan, o, signals, lines, nullptr, totals);
    records.CloseWriter();
  });

  // The others make their four finds while the shown one is held back and
  // then looks at its first find.
  const auto count = [&](bool shown) {
    std::size_t n = 0;
    for (const nlohmann::json& find : records.Records()) n += (find.at("job") == 0) == shown;
    return n;
  };
  ASSERT_TRUE(records.ReadUntil([&] { return count(true) >= 1 && count(false) >= 4; }))
      << "the finds did not come: " << records.text();
  const std::vector<nlohmann::json> found = records.Records();
  const auto first_shown = std::find_if(found.begin(), found.end(), [](const auto& f) { return f.at("job") == 0; });
  const std::uint64_t iterations = first_shown->at("iterations");
  EXPECT_EQ(iterations, 220781u);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // (The cap holds from the search's first look at its keyboard, a few
  // milliseconds in: what it ran before then is free.)
  EXPECT_GE(seconds, 0.5 * double(iterations) / kRate) << "the rate did not hold the search shown";
  EXPECT_EQ(count(true), 1u) << "the pause did not hold the search shown";

  // The run waits on the pause until a signal ends it.
  const auto signalled = Clock::now();
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  ASSERT_TRUE(records.ReadToEnd());
  runner.join();
  EXPECT_LT(Clock::now() - signalled, std::chrono::seconds(60)) << "the pause outlasted the signal";
  EXPECT_EQ(rc, 0) << testing::ReadText(err.file);
  EXPECT_EQ(records.Records().size(), 5u);
  EXPECT_EQ(totals.stats.accepted, 5u);
}

}  // namespace
}  // namespace ifs
