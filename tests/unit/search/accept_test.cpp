// An accepted attractor: caption, beep, the saved screen, then two tones.

#include <gtest/gtest.h>

#include "drawing/captions.h"
#include "drawing/palette.h"
#include "drawing/plot_window.h"
#include "output/image_names.h"
#include "output/pcx_file.h"
#include "search/accept.h"
#include "test_support.h"

namespace ifs {
namespace {

using testing::Headless;
using testing::ReadBytes;

TEST(ImageFileNameTest, FirstEightLettersOfTheCode) {
  const struct {
    const char* code;
    const char* name;
  } kCases[] = {
      {"aMQFJWANCRTKH", "aMQFJWAN.PCX"}, {"aAAAAAAAAAAAA", "aAAAAAAA.PCX"}, {"aYYYYYYYMMMMM", "aYYYYYYY.PCX"}};
  for (const auto& c : kCases) {
    EXPECT_EQ(ImageFileName(c.code), c.name);
    EXPECT_EQ(ImageFileName(c.code).size(), 12u);
  }
}

// What the speaker hears, and what the screen and the disk held then.
class WatchingSpeaker final : public Speaker {
 public:
  std::function<std::string()> look;
  std::vector<std::string> heard;
  void Beep() override { heard.push_back("beep " + look()); }
  void PlayTone(std::int16_t frequency, double ticks) override {
    const auto tone = MakeTone(frequency, ticks);
    heard.push_back("tone " + std::to_string(tone->divisor) + "/" + std::to_string(tone->units) + " " + look());
  }
};

class AcceptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.ctx.s.palette = BuildPalette();
    h.ctx.s.xmin = h.ctx.s.ymin = -1;
    h.ctx.s.xmax = h.ctx.s.ymax = 1;
    SetupScreen(h.ctx.s, h.ctx.platform.screen);  // title and palette, as at iteration 1000
    for (int k = 0; k < 3000; ++k)
      h.screen.DrawPoint(1, std::int16_t(1 + k % 254), std::int16_t(k % 800), std::int16_t(k % 30));
    h.ctx.s.code = "aMQFJWANCRTKH";
  }
  std::filesystem::path File() const { return h.dir / "aMQFJWAN.PCX"; }
  Headless h;
};

TEST_F(AcceptTest, CaptionBeepSaveTones) {
  WatchingSpeaker speaker;
  speaker.look = [&] {
    // The band the caption wipes: x 224..239 and 512..799 of rows 0..13.
    bool caption = true;
    for (int y = 0; y < 14; ++y) {
      for (int x = 224; x < 800; ++x) caption = caption && (h.screen.Pixel(x, y) == 0 || (x >= 240 && x < 512));
    }
    return std::string(caption ? "caption" : "title") + (std::filesystem::exists(File()) ? " saved" : " unsaved");
  };
  struct Told final : SearchListener {
    std::vector<std::string>* heard;
    bool OnAccepted(SearchContext&) override {
      heard->push_back("told");
      return true;
    }
  } told;
  told.heard = &speaker.heard;
  // The same search, heard through the watching speaker.
  SearchContext ctx(Platform{h.screen, h.keyboard, speaker, h.console, h.images}, h.ctx.options);
  ctx.s = h.ctx.s;
  ctx.listener = &told;

  AcceptAttractor(ctx);
  EXPECT_EQ(speaker.heard, (std::vector<std::string>{"beep caption unsaved", "told", "tone 1193/10 caption saved",
                                                     "tone 1590/10 caption saved"}));
  EXPECT_EQ(ctx.s.fname, "aMQFJWAN.PCX");
  EXPECT_EQ(ctx.s.saverc, 1);
  EXPECT_EQ(ctx.stats.accepted, 1u);
  EXPECT_FALSE(ctx.stop);
  EXPECT_EQ(ReadBytes(File()), EncodePcx(h.screen, 0, 0, 799, 599)) << "the whole screen, caption included";
}

TEST_F(AcceptTest, SameFirstEightLettersReplaceTheFile) {
  AcceptAttractor(h.ctx);
  const auto first = ReadBytes(File());
  h.ctx.s.code = "aMQFJWANAAAAA";
  AcceptAttractor(h.ctx);
  EXPECT_EQ(h.dir.Entries(), std::vector<std::string>{"aMQFJWAN.PCX"});
  EXPECT_NE(ReadBytes(File()), first);
  EXPECT_EQ(ReadBytes(File()), EncodePcx(h.screen, 0, 0, 799, 599));
  EXPECT_EQ(h.speaker.beeps(), 2);
}

// A save that fails is not looked at: the beep and the tones sound anyway.
// The listener hears of it with the reason (it tells the user; the save
// itself prints nothing).
TEST_F(AcceptTest, FailedSaveChangesNothingElse) {
  struct Saved final : SearchListener {
    bool OnAccepted(SearchContext&) override { return true; }
    void OnSaved(const Find& find, const ImageSaveResult& result) override {
      file = find.file;
      pcx = result.pcx;
      why = result.pcx_error;
    }
    std::string file, why;
    int pcx = 9;
  } saved;
  h.ctx.listener = &saved;
  h.ctx.options.output_dir = h.dir / "missing";
  ::testing::internal::CaptureStderr();
  AcceptAttractor(h.ctx);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(saved.file, "aMQFJWAN.PCX");
  EXPECT_EQ(saved.pcx, 0);
  EXPECT_NE(saved.why, "");
  EXPECT_EQ(h.ctx.s.saverc, 0);
  EXPECT_EQ(h.speaker.beeps(), 1);
  EXPECT_EQ(h.speaker.tones().size(), 2u);
  EXPECT_TRUE(h.dir.Entries().empty());
}

TEST_F(AcceptTest, ListenerCanEndTheSearch) {
  struct No final : SearchListener {
    bool OnAccepted(SearchContext&) override { return false; }
  } no;
  h.ctx.listener = &no;
  AcceptAttractor(h.ctx);
  EXPECT_TRUE(h.ctx.stop);
  EXPECT_EQ(h.speaker.tones().size(), 2u) << "the tones are queued all the same";
}

}  // namespace
}  // namespace ifs
