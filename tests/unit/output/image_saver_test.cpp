// The saver that keeps the disk off the search's back: saves of one key in
// the order handed over, a bound on what waits, everything written by
// Finish, and the files the same as when written at once.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <tuple>

#include "drawing/palette.h"
#include "output/image_saver.h"
#include "output/pcx_file.h"
#include "output/queued_image_saver.h"
#include "output/thumbnail.h"
#include "test_support.h"

namespace ifs {
namespace {

using testing::ReadBytes;
using testing::TempDir;

Screen Drawn(int seed) {
  Screen screen;
  screen.SetMode800x600();
  const Palette palette = BuildPalette();
  screen.SetPalette(palette.data(), 0, 255);
  for (int k = 0; k < 5000; ++k) {
    screen.DrawPoint(1, std::int16_t(1 + (k * seed) % 254), std::int16_t((k * 7 + seed) % 800),
                     std::int16_t((k * 13) % 600));
  }
  return screen;
}

TEST(QueuedImageSaverTest, WritesWhatAnInlineSaveWrites) {
  TempDir dir;
  const Screen screen = Drawn(3);
  InlineImageSaver now;
  now.Save({screen.Snapshot(), dir / "now.PCX", ImageSave::Png{dir / "now.png", {{"Code", "a"}}}});
  {
    QueuedImageSaver later(2);
    EXPECT_EQ(later.Save({screen.Snapshot(), dir / "later.PCX", ImageSave::Png{dir / "later.png", {{"Code", "a"}}}}),
              1);
  }  // going away, it finishes what it holds
  EXPECT_EQ(ReadBytes(dir / "later.PCX"), ReadBytes(dir / "now.PCX"));
  EXPECT_EQ(ReadBytes(dir / "later.PCX"), EncodePcx(screen, 0, 0, 799, 599));
  EXPECT_EQ(ReadBytes(dir / "later.png"), ReadBytes(dir / "now.png"));
}

// Many saves under four keys on three writers: each key's reports come in
// the order of its saves, and Finish returns once all are reported.
TEST(QueuedImageSaverTest, EachKeyKeepsItsOrder) {
  TempDir dir;
  const Screen screen = Drawn(5);
  std::mutex mutex;
  std::vector<std::vector<int>> reported(4);
  QueuedImageSaver saver(3, 5);
  for (int k = 0; k < 40; ++k) {
    ImageSave save{screen.Snapshot(), dir / ("f" + std::to_string(k) + ".PCX")};
    save.key = unsigned(k % 4);
    save.done = [&mutex, &reported, k](const ImageSaveResult& r) {
      EXPECT_EQ(r.pcx, 1);
      std::lock_guard<std::mutex> hold(mutex);
      reported[std::size_t(k % 4)].push_back(k);
    };
    saver.Save(std::move(save));
  }
  saver.Finish();
  for (int key = 0; key < 4; ++key) {
    std::vector<int> want;
    for (int k = key; k < 40; k += 4) want.push_back(k);
    EXPECT_EQ(reported[std::size_t(key)], want) << "key " << key;
  }
  EXPECT_EQ(dir.Entries().size(), 40u);
}

// With `capacity` saves held (a writer stuck on the first), the next Save
// waits until one is done: the search is held back, memory is not spent.
TEST(QueuedImageSaverTest, AFullQueueHoldsTheCallerBack) {
  TempDir dir;
  const Screen screen = Drawn(7);
  std::mutex mutex;
  std::condition_variable cv;
  bool release = false;
  QueuedImageSaver saver(1, 3);
  auto save = [&](int k) {
    ImageSave s{screen.Snapshot(), dir / ("g" + std::to_string(k) + ".PCX")};
    s.done = [&, k](const ImageSaveResult&) {
      if (k != 0) return;
      std::unique_lock<std::mutex> hold(mutex);
      cv.wait(hold, [&] { return release; });
    };
    saver.Save(std::move(s));
  };
  for (int k = 0; k < 3; ++k) save(k);
  std::atomic<bool> fourth_taken{false};
  std::thread caller([&] {
    save(3);
    fourth_taken = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fourth_taken.load()) << "a fourth save was taken while three were held";
  {
    std::lock_guard<std::mutex> hold(mutex);
    release = true;
  }
  cv.notify_all();
  caller.join();
  EXPECT_TRUE(fourth_taken.load());
  saver.Finish();
  EXPECT_EQ(dir.Entries().size(), 4u);
}

// A save that cannot be written is reported as such, and the saver goes on.
TEST(QueuedImageSaverTest, AFailedSaveIsReportedAndTheNextOneWritten) {
  TempDir dir;
  const Screen screen = Drawn(9);
  std::vector<std::int16_t> results;
  std::vector<std::string> reasons;
  QueuedImageSaver saver(1);
  for (const auto& path : {dir / "missing" / "a.PCX", dir / "b.PCX"}) {
    ImageSave s{screen.Snapshot(), path};
    s.done = [&](const ImageSaveResult& r) {
      results.push_back(r.pcx);
      reasons.push_back(r.pcx_error);
    };
    // The writer thread prints nothing: the reason is in the result, for
    // `done` to tell where the program's lines go.
    ::testing::internal::CaptureStderr();
    saver.Save(std::move(s));
    saver.Finish();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
  EXPECT_EQ(results, (std::vector<std::int16_t>{0, 1}));
  ASSERT_EQ(reasons.size(), 2u);
  EXPECT_NE(reasons[0], "");
  EXPECT_EQ(reasons[0].find('\n'), std::string::npos) << reasons[0];
  EXPECT_EQ(reasons[1], "");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"b.PCX"});
}

// A save's thumbnail is written after its PCX file and its PNG, from the
// same screen, on the writer, and says how it went before `done` hears; one
// that cannot be written takes nothing from the others.
TEST(QueuedImageSaverTest, TheThumbnailFollowsThePcxAndThePngWithItsResult) {
  TempDir dir;
  const Screen screen = Drawn(11);
  std::vector<ImageSaveResult> results;
  std::vector<bool> before;  // whether the PCX file and the PNG were there when `done` heard
  {
    QueuedImageSaver saver(1);
    for (const char* thumb : {"a-thumb.png", "no-such-folder/b-thumb.png"}) {
      const std::string stem(1, thumb[0]);
      ImageSave save{screen.Snapshot(), dir / (stem + ".PCX"), ImageSave::Png{dir / (stem + ".png"), {}}};
      save.thumb = dir / thumb;
      const std::thread::id caller = std::this_thread::get_id();
      save.done = [&, caller, stem](const ImageSaveResult& r) {
        EXPECT_NE(std::this_thread::get_id(), caller);
        before.push_back(std::filesystem::exists(dir / (stem + ".PCX")) &&
                         std::filesystem::exists(dir / (stem + ".png")));
        results.push_back(r);
      };
      saver.Save(std::move(save));
    }
  }
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(before, (std::vector<bool>{true, true}));
  EXPECT_EQ((std::tuple{results[0].pcx, results[0].png, results[0].thumb, results[0].thumb_error}),
            (std::tuple{std::int16_t{1}, true, true, std::string()}));
  TempDir expected;
  std::string why;
  ASSERT_TRUE(WriteThumbnail(screen, expected / "thumb.png", why)) << why;
  EXPECT_EQ(ReadBytes(dir / "a-thumb.png"), ReadBytes(expected / "thumb.png")) << "the thumbnail of the same screen";
  EXPECT_EQ((std::tuple{results[1].pcx, results[1].png, results[1].thumb}), (std::tuple{std::int16_t{1}, true, false}));
  EXPECT_FALSE(results[1].thumb_error.empty());
}

// Saves committed together: none of their files is in place before the
// commit, every one is before the first is reported, the reports come in
// order, and the saves' group hears once, after all of them.
TEST(CommitSavesTest, ReportsEachInOrderThenTellsTheGroupOnce) {
  TempDir dir;
  const Screen screen = Drawn(13);
  struct Counter final : SaveGroup {
    std::vector<std::string>* events;
    void AfterCommit() override { events->push_back("after"); }
  };
  std::vector<std::string> events;
  Counter counter;
  counter.events = &events;
  std::vector<StagedSave> staged;
  for (const char* name : {"a", "b", "c"}) {
    ImageSave save{screen.Snapshot(), dir / (std::string(name) + ".PCX"),
                   ImageSave::Png{dir / (std::string(name) + ".png"), {}}};
    save.done = [&, name = std::string(name)](const ImageSaveResult& r) {
      EXPECT_EQ(dir.Entries().size(), 6u) << "reported before every file was in place";
      EXPECT_EQ((std::pair{r.pcx, r.png}), (std::pair{std::int16_t{1}, true}));
      events.push_back(name);
    };
    staged.push_back(StageImageSave(save));
  }
  EXPECT_TRUE(dir.Entries().empty()) << "in place before the commit";
  CommitSaves(staged, &counter);
  EXPECT_EQ(events, (std::vector<std::string>{"a", "b", "c", "after"}));
  EXPECT_EQ(ReadBytes(dir / "b.PCX"), EncodePcx(screen, 0, 0, 799, 599));
}

}  // namespace
}  // namespace ifs
