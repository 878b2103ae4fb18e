// The plan of a run: the spelling of a shard, every split that --count,
// --jobs and --shard make (the parts of a run add up to the run made at
// once), the threads' shares, and the commands that repeat a run and a
// find of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <tuple>

#include "plan/repeat_command.h"
#include "plan/run_plan.h"
#include "plan/search_plan.h"
#include "plan/shard.h"
#include "plan/thread_shares.h"
#include "platform/cores.h"

namespace ifs {
namespace {

TEST(ShardTest, OneSpellingReadAndWritten) {
  const struct {
    const char* text;
    bool ok;
    Shard shard;
    const char* written;  // its spelling where the program writes it
  } kCases[] = {
      {"0/2", true, {0, 2}, "0/2"}, {"1/2", true, {1, 2}, "1/2"},  {"11/12", true, {11, 12}, "11/12"},
      {"0/1", true, {0, 1}, ""},    {"01/4", true, {1, 4}, "1/4"}, {"2/2", false, {}, ""},
      {"1/1", false, {}, ""},       {"0/0", false, {}, ""},        {"1/", false, {}, ""},
      {"/2", false, {}, ""},        {"a/b", false, {}, ""},        {"1/2/3", false, {}, ""},
      {"-1/2", false, {}, ""},      {"", false, {}, ""},           {"1234567890/2", false, {}, ""},
  };
  for (const auto& c : kCases) {
    Shard s{7, 9};
    std::string why;
    EXPECT_EQ(ParseShard(c.text, s, why), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(s, c.shard) << c.text;
      EXPECT_EQ(s.text(), c.written) << c.text;
      EXPECT_EQ(s.sharded(), c.shard.parts > 1) << c.text;
    } else {
      EXPECT_EQ(s, (Shard{7, 9})) << "a refused text leaves the shard as it was: " << c.text;
      EXPECT_NE(why.find("--shard"), std::string::npos) << why;
    }
  }
  EXPECT_EQ(Shard{}.text(), "") << "the whole run";
}

// What one process of a split run makes: stream -> quota (0: uncounted).
using Quotas = std::map<unsigned, std::uint64_t>;

Quotas QuotasOf(const std::vector<PlannedSearch>& plan) {
  Quotas q;
  for (const PlannedSearch& p : plan) q[p.stream] = p.quota.value_or(0);
  return q;
}

// Every split of a run: with or without --count C, J = --jobs searches in
// each of N = --shard parts. The N parts together are the run --jobs N x J
// --count N x C made at once: the same streams, each with the same quota;
// each part makes its C finds; a search with nothing to find is left out.
TEST(SearchPlanTest, ThePartsOfEverySplitAddUpToTheWholeRun) {
  std::vector<std::optional<std::uint64_t>> counts = {std::nullopt};
  for (std::uint64_t c = 1; c <= 17; ++c) counts.push_back(c);
  counts.push_back(24);
  counts.push_back(100);
  for (const auto count : counts) {
    for (const unsigned jobs : {1u, 2u, 3u, 4u, 5u, 8u, 9u}) {
      for (const unsigned parts : {1u, 2u, 3u, 4u, 7u}) {
        const std::string where = "count " + (count ? std::to_string(*count) : "none") + ", jobs " +
                                  std::to_string(jobs) + ", parts " + std::to_string(parts);
        std::optional<std::uint64_t> whole_count;
        if (count) whole_count = *count * parts;
        const Quotas whole = QuotasOf(PlanSearches(whole_count, jobs * parts, Shard{}));
        Quotas joined;
        for (unsigned i = 0; i < parts; ++i) {
          const std::vector<PlannedSearch> part = PlanSearches(count, jobs, Shard{i, parts});
          std::uint64_t made = 0;
          for (const PlannedSearch& p : part) {
            EXPECT_EQ(p.stream, i * jobs + p.job) << where;
            EXPECT_LT(p.job, jobs) << where;
            EXPECT_EQ(p.quota.has_value(), count.has_value()) << where;
            if (p.quota) {
              EXPECT_GT(*p.quota, 0u) << where << ": a search with nothing to find is left out";
            }
            made += p.quota.value_or(0);
            EXPECT_TRUE(joined.emplace(p.stream, p.quota.value_or(0)).second) << where << ": stream twice";
          }
          if (count) {
            EXPECT_EQ(made, *count) << where << ", part " << i;
          } else {
            EXPECT_EQ(part.size(), jobs) << where << ": every search of an uncounted run runs";
          }
          // Each quota is the count shared as evenly as can be.
          if (count && !part.empty()) {
            const auto [lo, hi] =
                std::minmax_element(part.begin(), part.end(), [](auto& a, auto& b) { return *a.quota < *b.quota; });
            EXPECT_LE(*hi->quota - *lo->quota, 1u) << where;
          }
        }
        EXPECT_EQ(joined, whole) << where;
      }
    }
  }
}

// The threads of a run: every search on one, as evenly as can be; with the
// lanes no thread holds more than a kernel's eight, and no more threads
// than cores unless the eights need them; with the engine's steps one each.
TEST(ThreadSharesTest, EverySearchOnOneThreadAsEvenlyAsCanBe) {
  EXPECT_TRUE(ThreadShares(0, 4, true).empty());
  for (unsigned searches = 1; searches <= 70; ++searches) {
    for (const unsigned cores : {1u, 2u, 3u, 4u, 15u, 64u}) {
      for (const bool lanes : {false, true}) {
        const std::vector<unsigned> shares = ThreadShares(searches, cores, lanes);
        const std::string where =
            std::to_string(searches) + " searches, " + std::to_string(cores) + " cores" + (lanes ? ", lanes" : "");
        EXPECT_EQ(std::accumulate(shares.begin(), shares.end(), 0u), searches) << where;
        EXPECT_TRUE(std::is_sorted(shares.rbegin(), shares.rend())) << where << ": the first take one more";
        EXPECT_LE(shares.front() - shares.back(), 1u) << where;
        if (lanes) {
          EXPECT_LE(shares.front(), 8u) << where;
          EXPECT_EQ(shares.size(), std::max(std::min(searches, cores), (searches + 7) / 8)) << where;
        } else {
          EXPECT_EQ(shares.size(), searches) << where;
        }
      }
    }
  }
  EXPECT_EQ(FastestJobs(15, true), 120u);
  EXPECT_EQ(FastestJobs(15, false), 15u);
  EXPECT_GE(UsableCores(), 1u);
}

// A run planned from its options: what it refuses (before anything runs),
// and for the rest how many searches, which one is shown on the program's
// own thread, and how the others share the threads and the writers.
TEST(RunPlanTest, PlansOrRefusesEveryCombination) {
  Picks loose;
  loose.min_dimension = 0.9;
  const struct {
    const char* what;
    RunRequest request;
    Machine machine;
    const char* refused;  // a piece of the reason; "" for a plan
    unsigned jobs, searches, on_threads, places, writers;
    bool shown, lanes;
  } kCases[] = {
      {"one search", {}, {4, true}, "", 1, 1, 0, 1, 1, true, true},
      {"one counted search", {.count = 3}, {4, true}, "", 1, 1, 0, 1, 1, true, true},
      {"four in the lanes", {.count = 12, .jobs = 4}, {15, true}, "", 4, 4, 4, 4, 4, false, true},
      {"the engine's steps", {.jobs = 4, .engine_steps = true}, {15, true}, "", 4, 4, 4, 4, 4, false, false},
      {"no lanes on the machine", {.jobs = 3}, {2, false}, "", 3, 3, 3, 3, 1, false, false},
      {"more searches than writers", {.jobs = 20}, {2, true}, "", 20, 20, 20, 20, 1, false, true},
      {"searches left out", {.count = 2, .jobs = 5}, {4, true}, "", 5, 2, 2, 2, 2, false, true},
      {"--jobs 0 with the lanes", {.jobs = 0}, {3, true}, "", 24, 24, 24, 24, 1, false, true},
      {"a writer for every three cores", {.jobs = 0}, {15, true}, "", 120, 120, 120, 120, 5, false, true},
      {"--jobs 0 without", {.jobs = 0}, {3, false}, "", 3, 3, 3, 3, 1, false, false},
      {"--jobs 0 at most kMaxJobs",
       {.jobs = 0},
       {256, true},
       "",
       kMaxJobs,
       kMaxJobs,
       kMaxJobs,
       kMaxJobs,
       64,
       false,
       true},
      {"a part of a sharded run", {.count = 7, .jobs = 4, .shard = "2/3"}, {4, true}, "", 4, 4, 4, 4, 2, false, true},
      {"part 0 of 1", {.count = 3, .shard = "0/1"}, {4, true}, "", 1, 1, 0, 1, 1, true, true},
      {"--window with one search", {.window = true}, {4, true}, "", 1, 1, 0, 1, 1, true, true},
      {"--window and --headless", {.window = true, .headless = true}, {4, true}, "exclude each other"},
      {"too many jobs", {.jobs = kMaxJobs + 1}, {4, true}, "--jobs: \"1025\" is not a whole number from 0 to 1024"},
      {"--window with several: the first shown", {.jobs = 2, .window = true}, {4, true}, "", 2, 2, 1, 2, 2, true, true},
      {"a display named: the first shown", {.jobs = 3}, {4, true, true}, "", 3, 3, 2, 3, 2, true, true},
      {"a display named, but --headless",
       {.jobs = 3, .headless = true},
       {4, true, true},
       "",
       3,
       3,
       3,
       3,
       2,
       false,
       true},
      {"--rate with several", {.jobs = 2, .watching = true}, {4, true}, "for watching one search"},
      {"--rate with --jobs 0", {.jobs = 0, .watching = true}, {4, true}, "for watching one search"},
      {"a bad shard", {.shard = "2/2"}, {4, true}, "--shard: \"2/2\" is not I/N"},
      {"a part of as many as the cores make", {.jobs = 0, .shard = "1/4"}, {4, true}, "the same --jobs N to every part"},
      {"--jobs 0 as part 0 of 1", {.jobs = 0, .shard = "0/1"}, {3, true}, "", 24, 24, 24, 24, 1, false, true},
      {"too many streams", {.jobs = 1024, .shard = "0/1025"}, {4, true}, "more than 1048576 searches"},
      {"a loosening pick", {.picks = loose}, {4, true}, "--min-dimension: \"0.9\" is not a number of 1 or more"},
  };
  for (const auto& c : kCases) {
    RunPlan plan;
    std::string why;
    const bool planned = PlanRun(c.request, c.machine, plan, why);
    if (*c.refused != '\0') {
      EXPECT_FALSE(planned) << c.what;
      EXPECT_NE(why.find(c.refused), std::string::npos) << c.what << ": " << why;
      continue;
    }
    ASSERT_TRUE(planned) << c.what << ": " << why;
    const unsigned on_threads = std::accumulate(plan.shares.begin(), plan.shares.end(), 0u);
    EXPECT_EQ((std::tuple{plan.jobs, unsigned(plan.searches.size()), on_threads, plan.places, plan.writers, plan.shown,
                          plan.lanes}),
              (std::tuple{c.jobs, c.searches, c.on_threads, c.places, c.writers, c.shown, c.lanes}))
        << c.what;
    EXPECT_EQ(plan.searches, PlanSearches(c.request.count, plan.jobs, plan.shard)) << c.what;
  }
}

// One maker of the commands that repeat a run: every option that decides
// its finds, each only where it is not the default.
TEST(RepeatCommandTest, KeepsEveryOptionThatDecidesTheFinds) {
  Picks picks;
  picks.min_dimension = 1.2;
  picks.max_lyapunov = -0.3;
  const struct {
    RunArguments run;
    bool gallery;
    const char* command;
  } kCases[] = {
      {{.seed = 1}, false, "ifs-search --seed 1"},
      {{.seed = 18446744073709551615ULL, .jobs = 4}, true, "ifs-search --seed 18446744073709551615 --jobs 4 --gallery"},
      {{.seed = 7, .jobs = 3, .shard = {1, 2}, .count = 5},
       true,
       "ifs-search --seed 7 --jobs 3 --shard 1/2 --count 5 --gallery"},
      {{.seed = 7, .shard = {0, 1}, .count = 5}, false, "ifs-search --seed 7 --count 5"},
      {{.seed = 9, .jobs = 2, .count = 4, .picks = picks},
       false,
       "ifs-search --seed 9 --jobs 2 --count 4 --min-dimension 1.2 --max-lyapunov -0.3"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(RepeatCommand("ifs-search", c.run, c.gallery), c.command);
    EXPECT_EQ("ifs-search" + RepeatArguments(c.run) + (c.gallery ? " --gallery" : ""), c.command);
  }
  EXPECT_EQ(InspectCommand("ifs-search", "aFISIIAWONGAR", "9007199254740993", "3", picks),
            "ifs-search inspect aFISIIAWONGAR --seed 9007199254740993 --stream 3 --min-dimension 1.2 "
            "--max-lyapunov -0.3");
  EXPECT_EQ(InspectTemplate("/opt/x/ifs-search", {}),
            "/opt/x/ifs-search inspect {code} --seed {seed} --stream {stream}");
}

}  // namespace
}  // namespace ifs
