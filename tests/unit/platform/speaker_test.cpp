// Speaker tones: timer divisors, durations in 1/32 ticks, the beep's hold
// and the queue that plays in the background.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "platform/clock.h"
#include "platform/speaker.h"
#include "platform/tone.h"

namespace ifs {
namespace {

TEST(MakeToneTest, DivisorAndUnits) {
  const struct {
    int frequency;
    double ticks;
    int divisor, units;
  } kCases[] = {
      {1000, double(0.3f), 1193, 10},  // 9.6 units
      {750, double(0.3f), 1590, 10},
      {800, 4.5, 1491, 144},
      {37, 1, 32248, 32},
      {32767, 1, 36, 32},
      {1000, 3.0 / 64, 1193, 2},  // 1.5 units: to the even neighbour
      {1000, 5.0 / 64, 1193, 2},  // 2.5 units
      {1000, 1.0 / 64, 1193, 1},  // 0.5 units, rounded to 0: at least one
      {1000, 0, 1193, 1},
      {1000, -3, 1193, 1},
  };
  for (const auto& c : kCases) {
    const auto tone = MakeTone(std::int16_t(c.frequency), c.ticks);
    ASSERT_TRUE(tone.has_value()) << c.frequency;
    EXPECT_EQ(tone->divisor, c.divisor) << c.frequency << " Hz";
    EXPECT_EQ(tone->units, c.units) << c.ticks << " ticks";
  }
  EXPECT_NEAR(MakeTone(1000, 0.3)->Hz(), 1000.2, 0.05);
  EXPECT_NEAR(MakeTone(750, 0.3)->Hz(), 750.4, 0.05);
  EXPECT_NEAR(MakeTone(1000, double(0.3f))->Seconds(), 0.0172, 0.0001);
}

TEST(MakeToneTest, RefusesWhatTheTimerCannotPlay) {
  for (int frequency : {36, 1, 0, -1, -32768}) {
    EXPECT_FALSE(MakeTone(std::int16_t(frequency), 1).has_value()) << frequency;
  }
  for (double ticks : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(MakeTone(1000, ticks).has_value()) << ticks;
  }
}

TEST(BeepTest, ToneAndHold) {
  EXPECT_EQ(kBeepTone.divisor, 1492);
  EXPECT_NEAR(kBeepTone.Hz(), 799.7, 0.05);
  EXPECT_EQ(kBeepTone.units, 144) << "4.5 ticks";
  // The hold ends on the 8th tick boundary after the start: 7 to 8 ticks.
  for (double now : {0.0, 1e-9, 0.01, 0.0549, 12345.678, 86399.99}) {
    const double ticks = BeepHoldSeconds(now) / kTickSeconds;
    EXPECT_GT(ticks, 7.0) << now;
    EXPECT_LE(ticks, 8.0) << now;
    const double end = (now + BeepHoldSeconds(now)) / kTickSeconds;
    EXPECT_NEAR(end, std::round(end), 1e-6) << "ends on a tick boundary: " << now;
  }
  // Starting on a tick boundary, as the tick clock reads: 8 whole ticks.
  for (int tick : {0, 1, 7, 1000, 1573039}) {
    const double now = tick * kTickSeconds;
    const double ticks = BeepHoldSeconds(now) / kTickSeconds;
    EXPECT_GT(ticks, 7.0) << "tick " << tick;
    EXPECT_LE(ticks, 8.0 + 1e-9) << "tick " << tick;
  }
}

TEST(ToneQueueTest, HoldsThirtyTwoInOrder) {
  ToneQueue queue;
  for (int k = 0; k < 32; ++k) ASSERT_TRUE(queue.TryPush(Tone{std::uint16_t(100 + k), k + 1})) << k;
  EXPECT_EQ(queue.size(), 32u);
  EXPECT_FALSE(queue.TryPush(Tone{999, 1})) << "full";
  for (int k = 0; k < 10; ++k) EXPECT_EQ(queue.TryPop(), (Tone{std::uint16_t(100 + k), k + 1}));
  // The ring wraps round.
  for (int k = 32; k < 42; ++k) ASSERT_TRUE(queue.TryPush(Tone{std::uint16_t(100 + k), k + 1}));
  for (int k = 10; k < 42; ++k) EXPECT_EQ(queue.TryPop(), (Tone{std::uint16_t(100 + k), k + 1}));
  EXPECT_FALSE(queue.TryPop().has_value());
  EXPECT_EQ(queue.size(), 0u);
}

// Push on a full queue waits for the player to take one.
TEST(ToneQueueTest, PushWaitsForRoom) {
  ToneQueue queue;
  for (int k = 0; k < 32; ++k) queue.Push(Tone{std::uint16_t(k + 1), 1});
  std::thread pusher([&] { queue.Push(Tone{777, 1}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let it find the queue full
  const auto first = queue.TryPop();
  pusher.join();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->divisor, 1);
  EXPECT_EQ(queue.size(), 32u);
  std::vector<int> order;
  while (const auto tone = queue.TryPop()) order.push_back(tone->divisor);
  ASSERT_EQ(order.size(), 32u);
  EXPECT_EQ(order.front(), 2);
  EXPECT_EQ(order.back(), 777);
}

TEST(SilentSpeakerTest, KeepsWhatItWasAskedFor) {
  SilentSpeaker speaker;
  speaker.Beep();
  for (int k = 0; k < 40; ++k) speaker.PlayTone(std::int16_t(1000 + k), 0.3);
  speaker.PlayTone(10, 0.3);  // not playable: dropped
  EXPECT_EQ(speaker.beeps(), 1);
  ASSERT_EQ(speaker.tones().size(), 32u);
  EXPECT_EQ(speaker.tones().back(), *MakeTone(1039, 0.3));
  EXPECT_EQ(speaker.tones().front(), *MakeTone(1008, 0.3));
}

}  // namespace
}  // namespace ifs
