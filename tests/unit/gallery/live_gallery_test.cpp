// The gallery a running search keeps: for each find its PNG and thumbnail
// beside the PCX file and then its catalogue line, the page and the data
// script, marked ended at the end; and the gallery heard before the run's
// own listener, which may still end the search.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "gallery/catalogue_file.h"
#include "gallery/live_gallery.h"
#include "output/image_names.h"
#include "output/screen_read.h"
#include "search/search_driver.h"
#include "test_support.h"

namespace ifs {
namespace {

using testing::Headless;

// Ends the search after `count` finds, and checks on each saved find that
// the gallery's files were written before it heard of it.
class StopAfter final : public SearchListener {
 public:
  StopAfter(int count, std::filesystem::path folder) : left_(count), folder_(std::move(folder)) {}
  bool OnAccepted(SearchContext&) override { return --left_ > 0; }
  void OnSaved(const Find& find, const ImageSaveResult& result) override {
    saved.push_back(find.code);
    EXPECT_TRUE(result.png);
    EXPECT_TRUE(std::filesystem::exists(folder_ / ("thumbs/" + find.code + ".png")));
    std::vector<Find> entries;
    std::string why;
    EXPECT_TRUE(ReadCatalogueFile(folder_ / "catalogue.jsonl", entries, why)) << why;
    EXPECT_EQ(entries.size(), saved.size()) << "the catalogue line is there before the record";
  }
  std::vector<std::string> saved;

 private:
  int left_;
  std::filesystem::path folder_;
};

nlohmann::json DataOf(const std::filesystem::path& path) {
  const auto bytes = testing::ReadBytes(path);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_TRUE(text.starts_with("ifsGallery(") && text.ends_with(");\n"));
  return nlohmann::json::parse(text.substr(11, text.size() - 14));
}

TEST(LiveGalleryTest, KeepsEveryFindsFilesAndTellsTheEnd) {
  Headless h(2);
  const std::filesystem::path folder = h.dir.path();
  LiveGalleryOptions o;
  o.folder = folder;
  o.run.seed = 2;
  o.run.streams = {0};
  o.run.command = "ifs-search --seed 2 --gallery";
  std::vector<std::string> warnings;
  o.warn = [&warnings](const std::string& line) { warnings.push_back(line); };
  LiveGallery gallery(o);
  std::string why;
  ASSERT_TRUE(gallery.Start(why)) << why;
  {
    // A second process for the same catalogue is refused while this one writes it.
    LiveGallery second(o);
    EXPECT_FALSE(second.Start(why));
    EXPECT_NE(why.find("catalogue.jsonl is being written by a run that is still going"), std::string::npos) << why;
  }
  // At the start: the page, an empty catalogue and data of no finds.
  EXPECT_EQ(h.dir.Entries(), (std::vector<std::string>{"catalogue.jsonl", "films", "gallery-data.js", "index.html",
                                                        "posters", "thumbs"}));
  EXPECT_EQ(DataOf(folder / "gallery-data.js")["count"], 0);
  EXPECT_EQ(DataOf(folder / "gallery-data.js")["tail"].size(), 0u);
  EXPECT_FALSE(DataOf(folder / "gallery-data.js")["run"]["ended"]);

  StopAfter stop(3, folder);
  h.ctx.options.files = {.png = true, .thumb = true};  // what a search of the gallery saves
  h.ctx.listener = &gallery.Listen(0, stop);
  ASSERT_EQ(RunSearch(h.ctx), 0);
  gallery.End(h.ctx.stats, 1.25);
  EXPECT_EQ(warnings, std::vector<std::string>{});

  std::vector<Find> entries;
  ASSERT_TRUE(ReadCatalogueFile(folder / "catalogue.jsonl", entries, why)) << why;
  ASSERT_EQ(entries.size(), 3u);
  const nlohmann::json data = DataOf(folder / "gallery-data.js");
  ASSERT_EQ(data["tail"].size(), 3u);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const Find& e = entries[k];
    EXPECT_EQ(e.code, stop.saved[k]);
    EXPECT_EQ((std::tuple{e.file, e.png, e.thumb, e.seed, e.stream, e.job}),
              (std::tuple{ImageFileName(e.code), PngFileName(e.code), "thumbs/" + e.code + ".png", 2u, 0u, 0u}));
    EXPECT_EQ(nlohmann::json::parse(FindPageJson(e)), data["tail"][k]);
    Screen pcx, png;
    ASSERT_TRUE(ReadScreenPcx(folder / e.file, pcx, why)) << why;
    ASSERT_TRUE(ReadScreenPng(folder / e.png, png, why)) << why;
    EXPECT_EQ(pcx.Pixels(), png.Pixels()) << "the PNG is the PCX file's screen";
  }
  EXPECT_EQ(data["version"], 3);
  EXPECT_EQ(data["source"], "catalogue");
  EXPECT_TRUE(data["run"]["ended"]);
  EXPECT_EQ(data["run"]["command"], "ifs-search --seed 2 --gallery");
  EXPECT_EQ(data["run"]["summary"]["accepted"], 3);
  EXPECT_EQ(data["run"]["summary"]["candidates"], h.ctx.stats.candidates);
  EXPECT_EQ(data["run"]["summary"]["seconds"], 1.25);
  EXPECT_EQ(data["count"], 3);
  EXPECT_EQ(data["kept"], nlohmann::json::parse("[0,1,2]")) << "without a rule every find is kept";
  EXPECT_EQ(data["chunks"].size(), 0u);
  EXPECT_EQ(data["histograms"]["dimension"]["bins"].size() > 0, true);
}

class EndAfterOne final : public SearchListener {
 public:
  bool OnAccepted(SearchContext&) override { return false; }
};

// A folder that cannot be written: every file is warned about, and the
// search is not held back.
TEST(LiveGalleryTest, FilesThatCannotBeWrittenAreWarnedAbout) {
  Headless h(2);
  LiveGalleryOptions o;
  o.folder = h.dir / "a-file";
  std::ofstream(o.folder) << "not a folder\n";
  std::vector<std::string> warnings;
  o.warn = [&warnings](const std::string& line) { warnings.push_back(line); };
  {
    LiveGallery gallery(o);
    std::string why;
    EXPECT_TRUE(gallery.Start(why)) << "a folder that cannot be written is warned about, not refused";
    EndAfterOne stop;
    h.ctx.options.output_dir = o.folder;
    h.ctx.options.files = {.png = true, .thumb = true};
    ::testing::internal::CaptureStderr();  // the PCX file's own warning
    h.ctx.listener = &gallery.Listen(0, stop);
    EXPECT_EQ(RunSearch(h.ctx), 0);
    ::testing::internal::GetCapturedStderr();
    gallery.End(h.ctx.stats, 1);
  }
  std::string all;
  for (const std::string& w : warnings) all += w + "\n";
  for (const char* what : {"index.html", "catalogue.jsonl", "gallery-data.js", "thumbs/"}) {
    EXPECT_NE(all.find(what), std::string::npos) << what << " in\n" << all;
  }
  EXPECT_EQ(warnings.size(), 6u) << all;  // thumbs/, the page, the catalogue, the data once, the thumbnail, its line
}

}  // namespace
}  // namespace ifs
