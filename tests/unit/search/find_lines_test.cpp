// A find and a run's summary in every form they are written in, all from
// the one declaration of their fields: the records (JSON and text) as the
// search prints them, the catalogue line and the page's data, the summary
// line, and the page's list of fields.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>

#include "search/find_lines.h"
#include "search/run_summary.h"

namespace ifs {
namespace {

Find Sample() {
  Find f;
  f.code = "aFISIIAWONGAR";
  f.file = "aFISIIAW.PCX";
  f.png = "aFISIIAWONGAR.png";
  f.thumb = "thumbs/aFISIIAWONGAR.png";
  f.lyapunov = -0.30473127475751266;
  f.dimension = 1.97481635680099;
  f.candidate = 15;
  f.iterations = 211997;
  f.seed = 18446744073709551615ULL;
  f.stream = 2;
  f.job = 1;
  return f;
}

// The records exactly as the search prints them, for each form a run's
// records take: the text line names each file the find was saved as by
// its kind, and says "line only" of a find saved as none.
TEST(FindRecordTest, EachFormOfTheRecords) {
  Find unsaved = Sample();
  unsaved.file.clear();
  unsaved.png.clear();
  Find png_only = Sample();  // a find the gallery keeps, without --pcx
  png_only.file.clear();
  const struct {
    const char* what;
    Find find;
    RecordForm form;
    const char* json;
    const char* text;
  } kCases[] = {
      {"one search, no PNG",
       Sample(),
       {},
       R"({"code":"aFISIIAWONGAR","file":"aFISIIAW.PCX","lyapunov":-0.30473127475751266,"dimension":1.97481635680099,)"
       R"("candidate":15,"iterations":211997,"stream":2})",
       "aFISIIAWONGAR  pcx aFISIIAW.PCX  lyapunov -0.304731  dimension 1.974816  candidate 15  stream 2"},
      {"several searches, PNG",
       Sample(),
       {.png = true, .jobs = true},
       R"({"code":"aFISIIAWONGAR","file":"aFISIIAW.PCX","png":"aFISIIAWONGAR.png","lyapunov":-0.30473127475751266,)"
       R"("dimension":1.97481635680099,"candidate":15,"iterations":211997,"stream":2,"job":1})",
       "aFISIIAWONGAR  pcx aFISIIAW.PCX  png aFISIIAWONGAR.png  lyapunov -0.304731  dimension 1.974816  "
       "candidate 15  stream 2  job 1"},
      {"the PNG alone",
       png_only,
       {.png = true},
       R"({"code":"aFISIIAWONGAR","file":"","png":"aFISIIAWONGAR.png","lyapunov":-0.30473127475751266,)"
       R"("dimension":1.97481635680099,"candidate":15,"iterations":211997,"stream":2})",
       "aFISIIAWONGAR  png aFISIIAWONGAR.png  lyapunov -0.304731  dimension 1.974816  candidate 15  stream 2"},
      {"nothing saved",
       unsaved,
       {.png = true},
       R"({"code":"aFISIIAWONGAR","file":"","png":"","lyapunov":-0.30473127475751266,"dimension":1.97481635680099,)"
       R"("candidate":15,"iterations":211997,"stream":2})",
       "aFISIIAWONGAR  line only  lyapunov -0.304731  dimension 1.974816  candidate 15  stream 2"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FindRecordJson(c.find, c.form), c.json) << c.what;
    EXPECT_EQ(FindRecordText(c.find, c.form), c.text) << c.what;
  }
}

// A record read back is the find it was written from, but for what a
// record does not carry (the seed, the thumbnail, the picks).
TEST(FindRecordTest, ReadsBackAsWritten) {
  Find f = Sample();
  f.picks.min_dimension = 1.2;
  RecordKind kind;
  Find back;
  RunSummary ignored;
  std::string why;
  ASSERT_TRUE(ParseRecordLine(FindRecordJson(f, {.png = true, .jobs = true}), kind, back, ignored, why)) << why;
  EXPECT_EQ(kind, RecordKind::kFind);
  Find expected = f;
  expected.seed = 0;
  expected.thumb.clear();
  expected.picks = {};
  EXPECT_EQ(CatalogueLine(back), CatalogueLine(expected));
}

// The page's data: the catalogue line with the seed as a string, exact
// where a double would not be.
TEST(FindPageTest, CarriesTheSeedAsDigits) {
  for (const std::uint64_t seed : {std::uint64_t{0}, (std::uint64_t{1} << 53) + 1, ~std::uint64_t{0}}) {
    Find f = Sample();
    f.seed = seed;
    nlohmann::json page = nlohmann::json::parse(FindPageJson(f));
    EXPECT_EQ(page["seed"], std::to_string(seed));
    page["seed"] = seed;
    EXPECT_EQ(page, nlohmann::json::parse(CatalogueLine(f)));
  }
}

RunSummary SampleSummary() {
  RunSummary r;
  r.stats.candidates = 48;
  r.stats.accepted = 4;
  r.stats.iterations = 1043492;
  r.stats.escaped = 12;
  r.stats.rejected_dimension = 17;
  r.stats.rejected_lyapunov = 9;
  r.stats.rejected_both = 5;
  r.stats.degenerate = 1;
  r.stats.picks = 2;
  r.seconds = 0.25;
  r.seed = 7;
  r.jobs = 2;
  return r;
}

TEST(RunSummaryTest, EachFormOfTheSummary) {
  RunSummary sharded = SampleSummary();
  sharded.shard = "1/2";
  sharded.count = 10;
  EXPECT_EQ(SummaryRecordJson(SampleSummary()),
            R"({"summary":{"candidates":48,"accepted":4,"iterations":1043492,"seconds":0.25,"seed":7,"jobs":2,)"
            R"("rejected":{"escaped":12,"dimension":17,"lyapunov":9,"both":5,"degenerate":1,"picks":2}}})");
  EXPECT_EQ(SummaryRecordJson(sharded),
            R"({"summary":{"candidates":48,"accepted":4,"iterations":1043492,"seconds":0.25,"seed":7,"jobs":2,)"
            R"("shard":"1/2","count":10,"rejected":{"escaped":12,"dimension":17,"lyapunov":9,"both":5,)"
            R"("degenerate":1,"picks":2}}})");
  EXPECT_EQ(SummaryText(SampleSummary()),
            "ifs-search: 48 candidates, 4 accepted, 1043492 iterations in 0.2 s (rejected: 12 escaped, 17 dimension, "
            "9 lyapunov, 5 both, 1 degenerate, 2 picks); seed 7");
  EXPECT_EQ(StatsJson(SampleSummary().stats, 1.5),
            R"({"candidates":48,"accepted":4,"iterations":1043492,"seconds":1.5,)"
            R"("rejected":{"escaped":12,"dimension":17,"lyapunov":9,"both":5,"degenerate":1,"picks":2}})");
  for (const RunSummary& r : {SampleSummary(), sharded}) {
    RecordKind kind;
    Find ignored;
    RunSummary back;
    std::string why;
    ASSERT_TRUE(ParseRecordLine(SummaryRecordJson(r), kind, ignored, back, why)) << why;
    EXPECT_EQ(kind, RecordKind::kSummary);
    EXPECT_EQ(SummaryRecordJson(back), SummaryRecordJson(r));
  }
}

// Every end of a candidate but acceptance is counted once, by its own
// count; the counts add up.
TEST(RunSummaryTest, EachEndingHasItsCount) {
  SearchStats s;
  for (const Ending e : {Ending::kNone, Ending::kAccepted, Ending::kDegenerate, Ending::kEscaped, Ending::kPicks,
                         Ending::kBoth, Ending::kDimension, Ending::kLyapunov}) {
    CountEnding(s, e);
  }
  for (const StatsField& f : kStatsFields) {
    EXPECT_EQ(s.*f.member, IsRejection(f) ? 1u : 0u) << f.key;
    if (IsRejection(f)) {
      EXPECT_EQ(f.key, EndingName(f.ending));
    }
  }
  SearchStats twice = s;
  twice += s;
  for (const StatsField& f : kStatsFields) EXPECT_EQ(twice.*f.member, 2 * (s.*f.member)) << f.key;
}

// The page's list has every field once, and a field it sorts, filters or
// draws is a number.
TEST(PageFieldsTest, ListEveryFieldOnce) {
  const nlohmann::json fields = nlohmann::json::parse(FindFieldsJson());
  std::set<std::string> keys, filters;
  for (const auto& f : fields) {
    EXPECT_TRUE(keys.insert(f["key"].get<std::string>()).second) << f;
    if (f.contains("filter")) {
      EXPECT_TRUE(filters.insert(f["filter"].get<std::string>()).second) << f;
    }
    if (f.contains("sort") || f.contains("filter") || f.contains("histogram") || f.contains("card")) {
      EXPECT_EQ(f["kind"], "real") << f;
    }
  }
  EXPECT_EQ(keys.size(), std::size(kFindFields));
  EXPECT_EQ(fields[0]["key"], "code") << "the large view starts with the code";
  const nlohmann::json stats = nlohmann::json::parse(StatsFieldsJson());
  EXPECT_EQ(stats.size(), std::size(kStatsFields));
}

}  // namespace
}  // namespace ifs
