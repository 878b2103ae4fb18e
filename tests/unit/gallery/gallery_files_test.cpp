// The gallery's files: the names of a source's files, the catalogue's lines
// and their reading back (the search's --json records too), the appending
// that keeps every line whole, the data script and the page.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "gallery/catalogue_file.h"
#include "gallery/data_script.h"
#include "gallery/gallery_names.h"
#include "gallery/gallery_page.h"
#include "search/find_lines.h"
#include "test_support.h"

namespace ifs {
namespace {

using testing::TempDir;

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::filesystem::path& path) {
  const auto bytes = testing::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

Find SampleEntry() {
  Find e;
  e.code = "aFISIIAWONGAR";
  e.file = "aFISIIAW.PCX";
  e.lyapunov = -0.30473127475751266;
  e.dimension = 1.97481635680099;
  e.candidate = 15;
  e.iterations = 211997;
  e.seed = 18446744073709551615ULL;
  e.stream = 1048575;
  e.png = "aFISIIAWONGAR.png";
  e.thumb = "thumbs/aFISIIAWONGAR.png";
  e.job = 3;
  return e;
}

TEST(GalleryNamesTest, EachSourceHasItsFilesAndTheirNamesReadBack) {
  struct Case {
    GallerySource source;
    const char* id;
    const char* script;
  } cases[] = {{Shard{0, 1}, "catalogue", "gallery-data.js"},
               {Shard{0, 2}, "catalogue-0-of-2", "gallery-data-0-of-2.js"},
               {Shard{11, 12}, "catalogue-11-of-12", "gallery-data-11-of-12.js"},
               {{Shard{0, 1}, 2}, "catalogue-run2", "gallery-data-run2.js"},
               {{Shard{3, 4}, 17}, "catalogue-run17-3-of-4", "gallery-data-run17-3-of-4.js"}};
  for (const Case& c : cases) {
    EXPECT_EQ(SourceId(c.source), c.id);
    EXPECT_EQ(CatalogueName(c.source), std::string(c.id) + ".jsonl");
    EXPECT_EQ(DataScriptName(c.source), c.script);
    EXPECT_EQ(SourceOfCatalogue(CatalogueName(c.source)), c.source);
    EXPECT_EQ(SourceOfDataScript(DataScriptName(c.source)), c.source);
  }
  for (const char* name : {"gallery-data-2-of-2.js", "gallery-data.json", "gallery-data-0-of-2.js.tmp",
                           "gallery-dataX.js", "catalogue.jsonl"}) {
    EXPECT_FALSE(SourceOfDataScript(name)) << name;
  }
  for (const char* name : {"catalogue-2-of-2.jsonl", "catalogue-01-of-4.jsonl", "catalogue-0-of-1.jsonl",
                           "catalogue-0-of-.jsonl", "catalogue-0-2.jsonl", "catalogueX.jsonl", "catalogue-1-of-2.json",
                           "catalogue-1-of-2.jsonl.tmp", "records.jsonl", "catalogue-run1.jsonl", "catalogue-run.jsonl",
                           "catalogue-run02.jsonl", "catalogue-run2-.jsonl", "catalogue-0-of-2-run2.jsonl"}) {
    EXPECT_FALSE(SourceOfCatalogue(name)) << name;
  }
  EXPECT_EQ(RunDataScripts(Shard{}), std::vector<std::string>{"gallery-data.js"});
  EXPECT_EQ(RunDataScripts(Shard{1, 3}),
            (std::vector<std::string>{"gallery-data-0-of-3.js", "gallery-data-1-of-3.js", "gallery-data-2-of-3.js"}));
  EXPECT_EQ(RunDataScripts({Shard{0, 2}, 3}),
            (std::vector<std::string>{"gallery-data-run3-0-of-2.js", "gallery-data-run3-1-of-2.js"}));
  EXPECT_EQ(ThumbPath("aFISIIAWONGAR"), "thumbs/aFISIIAWONGAR.png");
}

TEST(CatalogueLineTest, ReadsBackExactlyWithAndWithoutPicks) {
  Find plain = SampleEntry();
  Find picked = SampleEntry();
  picked.picks.min_dimension = 1.4;
  picked.picks.max_lyapunov = -0.3;
  picked.file.clear();  // the PCX could not be saved
  for (const Find& e : {plain, picked}) {
    const std::string line = CatalogueLine(e);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    Find back;
    std::string why;
    ASSERT_TRUE(ParseCatalogueLine(line, back, why)) << why << ": " << line;
    EXPECT_EQ(CatalogueLine(back), line);
    EXPECT_EQ(back.lyapunov, e.lyapunov);
    EXPECT_EQ(back.seed, e.seed);
    EXPECT_EQ(back.picks.min_dimension, e.picks.min_dimension);
  }
  // The keys the page and the records share, in the record's order first.
  const nlohmann::json j = nlohmann::json::parse(CatalogueLine(plain));
  std::vector<std::string> keys;
  for (const auto& [key, value] : j.items()) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"candidate", "code", "dimension", "file", "iterations", "job", "lyapunov",
                                            "png", "seed", "stream", "thumb"}));
}

TEST(CatalogueLineTest, RefusesWhatIsNotAFind) {
  const std::string good = CatalogueLine(SampleEntry());
  auto with = [&](const std::string& key, const std::string& value) {
    nlohmann::json j = nlohmann::json::parse(good);
    if (value.empty()) {
      j.erase(key);
    } else {
      j[key] = nlohmann::json::parse(value);
    }
    return j.dump();
  };
  const struct {
    std::string line;
    const char* reason;
  } cases[] = {
      {"", "not a JSON object"},
      {"[1,2]", "not a JSON object"},
      {good.substr(0, good.size() - 1), "not a JSON object"},
      {with("code", ""), "no \"code\""},
      {with("code", "\"aZZZZZZZZZZZZ\""), "not a code"},
      {with("code", "7"), "\"code\" is not a string"},
      {with("seed", ""), "no \"seed\""},
      {with("seed", "-1"), "\"seed\" is not a whole number"},
      {with("stream", "1.5"), "\"stream\" is not a whole number"},
      {with("stream", "4294967296"), "\"stream\" is not at most"},
      {with("candidate", "0"), "candidate is 0"},
      {with("lyapunov", "\"-0.3\""), "\"lyapunov\" is not a number"},
      {with("min_dimension", "true"), "\"min_dimension\" is not a number"},
  };
  for (const auto& c : cases) {
    Find e;
    std::string why;
    EXPECT_FALSE(ParseCatalogueLine(c.line, e, why)) << c.line;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.line << " -> " << why;
  }
}

TEST(RecordLineTest, ReadsTheSearchsRecordsAndSummary) {
  RecordKind kind;
  Find e;
  RunSummary s;
  std::string why;
  ASSERT_TRUE(ParseRecordLine(R"({"code":"aFISIIAWONGAR","file":"aFISIIAW.PCX","lyapunov":-0.3,"dimension":1.9,)"
                              R"("candidate":15,"iterations":211997,"stream":2,"job":1})",
                              kind, e, s, why))
      << why;
  EXPECT_EQ(kind, RecordKind::kFind);
  EXPECT_EQ((std::tuple{e.code, e.stream, e.job, e.png}), (std::tuple{"aFISIIAWONGAR", 2u, 1u, ""}));
  ASSERT_TRUE(ParseRecordLine(R"({"summary":{"candidates":48,"accepted":5,"iterations":1085069,"seconds":0.2,)"
                              R"("seed":7,"jobs":4,"shard":"1/2","rejected":{"escaped":10,"dimension":19,)"
                              R"("lyapunov":7,"both":7,"degenerate":0,"picks":3}}})",
                              kind, e, s, why))
      << why;
  EXPECT_EQ(kind, RecordKind::kSummary);
  EXPECT_EQ((std::tuple{s.seed, s.jobs, s.shard, s.stats.candidates, s.stats.escaped, s.stats.picks}),
            (std::tuple{7u, 4u, "1/2", 48u, 10u, 3u}));
  // The text records are not JSON, and a summary needs its seed.
  EXPECT_FALSE(ParseRecordLine("aFISIIAWONGAR  aFISIIAW.PCX  lyapunov -0.304731", kind, e, s, why));
  EXPECT_FALSE(
      ParseRecordLine(R"({"summary":{"candidates":1,"accepted":1,"iterations":1,"seconds":0}})", kind, e, s, why));
  EXPECT_NE(why.find("seed"), std::string::npos) << why;
}

TEST(CatalogueFileTest, LinesAreAppendedWholeAfterThoseThereAndOneWriterAtATime) {
  TempDir dir;
  const auto path = dir / "catalogue.jsonl";
  Find earlier = SampleEntry();
  earlier.candidate = 1;
  std::vector<std::string> lines = {CatalogueLine(earlier)};
  WriteText(path, lines[0] + "\n");
  {
    CatalogueAppender appender;
    std::string why;
    ASSERT_EQ(appender.Claim(path, why), FileLock::kTaken) << why;
    {
      // A second writer is refused while the first holds the file.
      CatalogueAppender second;
      EXPECT_EQ(second.Claim(path, why), FileLock::kHeld);
    }
    EXPECT_EQ(ReadText(path), lines[0] + "\n") << "a line not its own stays";
    for (unsigned k = 0; k < 5; ++k) {
      Find e = SampleEntry();
      e.candidate = 10 + k;
      lines.push_back(CatalogueLine(e));
      ASSERT_TRUE(appender.Append(lines.back(), why)) << why;
      // Each line is on the disk, whole, before Append returns.
      std::vector<Find> so_far;
      ASSERT_TRUE(ReadCatalogueFile(path, so_far, why)) << why;
      EXPECT_EQ(so_far.size(), k + 2);
    }
  }
  std::vector<Find> entries;
  std::string why;
  ASSERT_TRUE(ReadCatalogueFile(path, entries, why)) << why;
  ASSERT_EQ(entries.size(), lines.size());
  for (std::size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(CatalogueLine(entries[k]), lines[k]);
  // Its writer gone, the catalogue can be claimed again.
  CatalogueAppender again;
  EXPECT_EQ(again.Claim(path, why), FileLock::kTaken) << why;
}

// A full disk: the line is refused with the reason, nothing of it stays,
// and the appender goes on taking lines.
TEST(CatalogueFileTest, AFullDiskRefusesTheLineWithTheReason) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  CatalogueAppender appender;
  std::string why;
  ASSERT_NE(appender.Claim("/dev/full", why), FileLock::kFailed) << why;
  for (int k = 0; k < 2; ++k) {
    why.clear();
    EXPECT_FALSE(appender.Append(CatalogueLine(SampleEntry()), why));
    EXPECT_NE(why.find("No space left"), std::string::npos) << why;
  }
}

TEST(CatalogueFileTest, ABadOrCutOffLineIsNamed) {
  TempDir dir;
  const std::string good = CatalogueLine(SampleEntry());
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {good + "\n" + good, "line 2 is cut off"},
      {good + "\n{\"code\":1}\n", "line 2 is not a find"},
      {"\n", "line 1 is not a find"},
  };
  for (const auto& c : cases) {
    WriteText(dir / "c.jsonl", c.text);
    std::vector<Find> entries;
    std::string why;
    EXPECT_FALSE(ReadCatalogueFile(dir / "c.jsonl", entries, why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
  std::vector<Find> entries;
  std::string why;
  WriteText(dir / "c.jsonl", "");
  EXPECT_TRUE(ReadCatalogueFile(dir / "c.jsonl", entries, why)) << "an empty catalogue is one of no finds";
  EXPECT_FALSE(ReadCatalogueFile(dir / "missing.jsonl", entries, why));
}

// Read line by line, a damaged catalogue gives every whole line that is a
// find, each find once, and names the rest.
TEST(CatalogueFileTest, EveryWholeLineIsTakenAndTheRestNamed) {
  TempDir dir;
  Find a = SampleEntry(), b = SampleEntry();
  b.candidate += 1;
  const std::string text = CatalogueLine(a) + "\n{\"code\":1}\n" + CatalogueLine(b) + "\n" + CatalogueLine(a) + "\n\n" +
                           CatalogueLine(b) + "\n" + CatalogueLine(b).substr(0, 20);
  WriteText(dir / "c.jsonl", text);
  std::vector<Find> entries;
  CatalogueDamage damage;
  std::string why;
  ASSERT_TRUE(ReadCatalogueFile(dir / "c.jsonl", entries, damage, why)) << why;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(CatalogueLine(entries[0]), CatalogueLine(a));
  EXPECT_EQ(CatalogueLine(entries[1]), CatalogueLine(b));
  EXPECT_EQ(damage.repeats, 2u);
  ASSERT_EQ(damage.skipped.size(), 3u);
  EXPECT_EQ(damage.skipped[0].number, 2u);
  EXPECT_EQ(damage.skipped[1].number, 5u);
  EXPECT_EQ(damage.skipped[2].number, 7u);
  EXPECT_EQ(damage.skipped[2].why, "is cut off (no newline at its end)");
  EXPECT_FALSE(ReadCatalogueFile(dir / "missing.jsonl", entries, damage, why));
}

TEST(DataScriptTest, IsOneCallWithTheRunAndTheFindsInOrder) {
  GalleryRun run;
  run.seed = 7;
  run.jobs = 4;
  run.shard = "1/2";
  run.streams = {4, 5, 6, 7};
  run.ended = true;
  run.updated = 1766400000;
  run.command = "ifs-search --seed 7 --jobs 4 --shard 1/2 --min-dimension 1.4 --gallery";
  run.inspect = "ifs-search inspect {code} --seed {seed} --stream {stream} --min-dimension 1.4";
  SearchStats stats;
  stats.candidates = 100;
  stats.accepted = 2;
  stats.picks = 9;
  run.summary = StatsJson(stats, 1.5);
  Find a = SampleEntry(), b = SampleEntry();
  b.code = "aOUKYRJTHQNNX";
  const std::vector<std::string> lines = {FindPageJson(a), FindPageJson(b)};
  const std::string text = DataScript("catalogue-1-of-2", run, lines);

  ASSERT_TRUE(text.starts_with("ifsGallery(") && text.ends_with(");\n")) << text;
  const nlohmann::json data = nlohmann::json::parse(text.substr(11, text.size() - 14));
  EXPECT_EQ(data["version"], 2);
  EXPECT_EQ(data["source"], "catalogue-1-of-2");
  EXPECT_EQ(data["run"]["streams"], nlohmann::json::parse("[4,5,6,7]"));
  EXPECT_EQ(data["run"]["summary"]["rejected"]["picks"], 9);
  EXPECT_EQ(data["run"]["summary"]["seconds"], 1.5);
  ASSERT_EQ(data["finds"].size(), 2u);
  EXPECT_EQ(data["finds"][0], nlohmann::json::parse(lines[0]));
  EXPECT_EQ(data["finds"][1]["code"], "aOUKYRJTHQNNX");
  // The seeds as strings, which a browser reads exactly; every other field
  // as the catalogue has it.
  EXPECT_EQ(data["run"]["seed"], "7");
  EXPECT_EQ(data["finds"][0]["seed"], "18446744073709551615");
  nlohmann::json catalogued = nlohmann::json::parse(CatalogueLine(a));
  catalogued["seed"] = "18446744073709551615";
  EXPECT_EQ(data["finds"][0], catalogued);

  const auto back = RunOfDataScript(text, "catalogue-1-of-2");
  ASSERT_TRUE(back);
  EXPECT_EQ((std::tuple{back->seed, back->jobs, back->shard, back->streams, back->ended, back->updated, back->command,
                        back->inspect}),
            (std::tuple{run.seed, run.jobs, run.shard, run.streams, run.ended, run.updated, run.command, run.inspect}));
  EXPECT_EQ(nlohmann::json::parse(back->summary), nlohmann::json::parse(run.summary));
  EXPECT_FALSE(RunOfDataScript(text, "catalogue-0-of-2")) << "another source's";
  EXPECT_FALSE(
      RunOfDataScript("ifsGallery({\"source\":\"catalogue\",\"run\":{\"seed\":\"x\"},\"finds\":[]});", "catalogue"));
  EXPECT_FALSE(RunOfDataScript(text.substr(0, text.size() / 2), "catalogue-1-of-2"));
}

// A data script of an older version: the seed a number, the picks alone
// for inspect.
TEST(DataScriptTest, ReadsTheScriptsOfOlderVersions) {
  const auto back = RunOfDataScript(
      "ifsGallery({\"version\":1,\"source\":\"catalogue\",\"run\":{\"seed\":9007199254740993,\"jobs\":2,"
      "\"shard\":\"\",\"streams\":[0,1],\"ended\":true,\"updated\":1,\"command\":\"ifs-search --seed 9007199254740993 "
      "--jobs 2 --gallery\",\"inspect_args\":\" --min-dimension 1.2\"},\"finds\":[]});\n",
      "catalogue");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->seed, 9007199254740993ULL);
  EXPECT_EQ(back->inspect, "ifs-search inspect {code} --seed {seed} --stream {stream} --min-dimension 1.2");
  // A run that kept pictures for its best finds: one from before PCX files
  // were left out kept them; the rule reads back as written.
  const struct {
    const char* keep;
    bool pcx;
  } rules[] = {{"{\"count\":5,\"by\":\"dimension\"}", true},
               {"{\"count\":5,\"by\":\"dimension\",\"pcx\":false}", false},
               {"{\"count\":5,\"by\":\"dimension\",\"pcx\":true}", true}};
  for (const auto& rule : rules) {
    const auto kept = RunOfDataScript(
        "ifsGallery({\"version\":3,\"source\":\"catalogue\",\"run\":{\"seed\":\"3\","
        "\"keep\":" +
            std::string(rule.keep) + "}});",
        "catalogue");
    ASSERT_TRUE(kept && kept->keep) << rule.keep;
    EXPECT_EQ((std::tuple{kept->keep->count, kept->keep->by, kept->keep->pcx}),
              (std::tuple{std::size_t{5}, KeepOrder::kDimension, rule.pcx}))
        << rule.keep;
  }
  for (const char* seed : {"\"\"", "\"12x\"", "\"18446744073709551616\"", "-1", "1.5"}) {
    EXPECT_FALSE(RunOfDataScript(
        "ifsGallery({\"source\":\"catalogue\",\"run\":{\"seed\":" + std::string(seed) + "},\"finds\":[]});",
        "catalogue"))
        << seed;
  }
}

TEST(GalleryPageTest, IsSelfContainedAndListsItsDataScripts) {
  const std::string_view page = GalleryPageTemplate();
  const std::string placeholder = "/*IFS_GALLERY_SOURCES*/[]";
  ASSERT_NE(page.find(placeholder), std::string::npos);
  EXPECT_EQ(page.find(placeholder), page.rfind(placeholder));
  for (const char* outside : {"<script src=", "<link rel=\"stylesheet\"", "http://", "https://", "fetch("}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
  const std::string filled = GalleryPage(RunDataScripts(Shard{0, 2}));
  EXPECT_EQ(filled.find(placeholder), std::string::npos);
  EXPECT_NE(filled.find("const IFS_GALLERY_SOURCES = [\"gallery-data-0-of-2.js\",\"gallery-data-1-of-2.js\"];"),
            std::string::npos);
  TempDir dir;
  std::string why;
  ASSERT_TRUE(WriteGalleryPage(dir.path(), RunDataScripts(Shard{0, 2}), why)) << why;
  EXPECT_EQ(ReadText(dir / "index.html"), filled);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"index.html"});
}

}  // namespace
}  // namespace ifs
