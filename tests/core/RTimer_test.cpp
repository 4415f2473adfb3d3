/*
 * Drives the static RTimer through a stepped fake clock installed with SetClock. It checks frame
 * timing, the frames-per-second meter and its graph, the frame-rate cap, time splitting, the
 * Blinker, and the Sampler with its SampleRing. Each Update measures the frame from frameTimeBase
 * to the clock's milliseconds, counts the frame, adds to game time, feeds the meter and may sleep
 * to honour the cap. RTimer's fields are static and shared by every test. The fixture therefore
 * installs the fake clock and resets state before each test, then restores the system clock and
 * clears the graph afterwards. Tests outside the fixture use the real clock or only Sampler state.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Platform.h"
#include "engine/core/RTimer.h"
#include "engine/core/Sampler.h"

namespace {
// Fake millisecond clock; SetUp starts it at 1000.
u64 g_now = 0;
// Fake tick counter, advanced only by FakeSleep at 1000 ticks per millisecond, so a 100 ms
// measuring sleep reads 100000 ticks.
u64 g_ticks = 0;
// Every requested sleep, in call order, for tests that check whether and how long RTimer slept.
std::vector<u32> g_sleeps;

u64 FakeMillis() { return g_now; }
u64 FakeTicks() { return g_ticks; }
// Sleeping moves both fake clocks forward, so time slept inside Update counts toward that same
// frame, as the capped-frame test shows.
void FakeSleep(u32 ms) {
  g_sleeps.push_back(ms);
  g_now += ms;
  g_ticks += (u64)ms * 1000;
}

// A stepped clock: every test starts at a known frame with no cap.
class RTimerTest : public ::testing::Test {
 protected:
  // ticksPer100ms is zeroed so each test measures it afresh. frameTime is zeroed after Reset
  // because Reset keeps it.
  void SetUp() override {
    g_now = 1000;
    g_ticks = 0;
    g_sleeps.clear();
    const RTimerClock fake = {FakeMillis, FakeTicks, FakeSleep};
    RTimer::SetClock(&fake);
    RTimer::Reset();
    RTimer::frameTime = 0.0f;
    RTimer::ticksPer100ms = 0;
  }
  // The fps meter is static, so a graph shown by one test is hidden and its ring freed before the
  // next test runs.
  void TearDown() override {
    RTimer::SetClock(nullptr);
    RTimer::Reset();
    RTimer::fpsMeter.graphShown = 0;
    RTimer::fpsMeter.graph.Free();
  }
  // Steps the fake clock by ms and runs one frame.
  static void Frame(u64 ms) {
    g_now += ms;
    RTimer::Update();
  }
};
}  // namespace

TEST_F(RTimerTest, FirstFrameAfterClearingTheBaseIsNearZero) {
  g_now = 0x7FFFFFFFull;  // long after the clock started
  // With no base set, the first Update reports a zero frame and takes the current time as the
  // base, so time since the clock started is never counted. ClearBase has the same effect mid-run,
  // and zero-time frames still count toward frameCount.
  RTimer::Update();
  EXPECT_EQ(RTimer::frameTime, 0.0f);
  EXPECT_EQ(RTimer::frameTimeBase, 0x7FFFFFFFull);
  Frame(16);
  EXPECT_FLOAT_EQ(RTimer::frameTime, 0.016f);
  RTimer::ClearBase();
  Frame(5000);  // a long load does not count
  EXPECT_EQ(RTimer::frameTime, 0.0f);
  EXPECT_EQ(RTimer::frameCount, 3u);
}

TEST_F(RTimerTest, FrameTimeAcrossThe32BitBoundaryAndABackwardClock) {
  // A 32-bit millisecond clock would wrap here and yield ~49.7 days.
  g_now = 0xFFFFFFF0ull;
  RTimer::frameTimeBase = g_now;
  // 0xFFFFFFF0 + 0x20 crosses 2^32, yet the 64-bit difference is 32 ms, giving 0.032 s.
  Frame(0x20);
  EXPECT_FLOAT_EQ(RTimer::frameTime, 0.032f);
  // A clock that steps back gives an empty frame, never an enormous one.
  RTimer::frameTimeBase = g_now + 100;
  RTimer::Update();
  EXPECT_EQ(RTimer::frameTime, 0.0f);
}

TEST_F(RTimerTest, FpsMeterMeasuresOnceMoreThanHalfASecondAccumulated) {
  RTimer::frameTimeBase = g_now;
  Frame(250);
  Frame(250);
  EXPECT_EQ(RTimer::fpsMeter.measurements, 0u);  // 0.5 is not above 0.5
  EXPECT_EQ(RTimer::fpsMeter.fps, 0.0f);
  Frame(250);
  EXPECT_EQ(RTimer::fpsMeter.fps, 4.0f);  // 3 frames / 0.75 s
  // Only the part above 0.5 s carries over (0.75 - 0.5 = 0.25), while the frame count restarts at
  // 0.
  EXPECT_EQ(RTimer::fpsMeter.elapsed, 0.25f);
  EXPECT_EQ(RTimer::fpsMeter.frames, 0u);
  EXPECT_EQ(RTimer::fpsMeter.measurements, 1u);
  EXPECT_EQ(RTimer::fpsMeter.minFps, 4.0f);
  EXPECT_EQ(RTimer::fpsMeter.maxFps, 4.0f);
  EXPECT_EQ(RTimer::fpsMeter.avgFps, 4.0f);
  EXPECT_EQ(RTimer::frameCount, 3u);
  EXPECT_EQ(RTimer::gameTime, 0.75f);

  // Faster frames: 0.25 carried over + 3 x 0.125 = 0.625 > 0.5.
  Frame(125);
  Frame(125);
  Frame(125);
  // The new rate is 4.8. The average is the mean of the two measurements, (4 + 4.8) / 2 = 4.4.
  EXPECT_EQ(RTimer::fpsMeter.fps, 3.0f / 0.625f);
  EXPECT_EQ(RTimer::fpsMeter.measurements, 2u);
  EXPECT_EQ(RTimer::fpsMeter.minFps, 4.0f);
  EXPECT_EQ(RTimer::fpsMeter.maxFps, 4.8f);
  EXPECT_FLOAT_EQ(RTimer::fpsMeter.avgFps, 4.4f);

  // Reset clears statistics and base but keeps the frame time.
  RTimer::Reset();
  // minFps restarts at 1000 so that the first measurement sets it.
  EXPECT_EQ(RTimer::fpsMeter.minFps, 1000.0f);
  EXPECT_EQ(RTimer::fpsMeter.measurements, 0u);
  EXPECT_EQ(RTimer::fpsMeter.elapsed, 0.0f);
  EXPECT_EQ(RTimer::frameCount, 0u);
  EXPECT_EQ(RTimer::gameTime, 0.0f);
  EXPECT_EQ(RTimer::frameTimeBase, 0u);
  EXPECT_EQ(RTimer::frameTime, 0.125f);
}

TEST_F(RTimerTest, FpsGraphReceivesTheLatestValueEveryFrame) {
  // The graph's ring is sized from the platform mode's screen width, so the mode is fixed before
  // Init.
  SetPlatformMode(0);
  RTimer::fpsMeter.graph.Init(1.0f, -1, 0.0f);  // one sample per frame
  RTimer::fpsMeter.graphShown = 1;
  RTimer::frameTimeBase = g_now;
  Frame(250);
  Frame(250);
  Frame(250);
  // A rate of -1 pushes the current fps every frame. The first two samples are therefore 0, taken
  // before the first measurement at 0.75 s.
  const SampleRing& ring = RTimer::fpsMeter.graph.samples;
  ASSERT_EQ(ring.count, 3);
  EXPECT_EQ(ring.At(0), 0.0f);
  EXPECT_EQ(ring.At(1), 0.0f);
  EXPECT_EQ(ring.At(2), 4.0f);
  EXPECT_EQ(RTimer::fpsMeter.graph.maximum, 4.0f);
}

TEST_F(RTimerTest, FrameRateCapSleepsTheRest) {
  RTimer::SetFpsLimit(50.0f);
  EXPECT_EQ(RTimer::minFrameTime, 0.02f);
  RTimer::frameTimeBase = g_now;
  // A 5 ms frame under a 20 ms minimum sleeps the remainder, and the slept time counts in the
  // frame.
  Frame(5);
  ASSERT_EQ(g_sleeps.size(), 1u);
  EXPECT_EQ(g_sleeps[0], 15u);  // (0.02 - 0.005) * 1000
  EXPECT_FLOAT_EQ(RTimer::frameTime, 0.02f);
  Frame(30);  // slower than the cap: no sleep
  EXPECT_EQ(g_sleeps.size(), 1u);
  // A limit of 0 or below removes the cap, and so does Reset.
  RTimer::SetFpsLimit(0.0f);
  EXPECT_EQ(RTimer::minFrameTime, 0.0f);
  RTimer::SetFpsLimit(-3.0f);
  EXPECT_EQ(RTimer::minFrameTime, 0.0f);
  RTimer::SetFpsLimit(30.0f);
  RTimer::Reset();
  EXPECT_EQ(RTimer::minFrameTime, 0.0f);
}

TEST_F(RTimerTest, BlinkAndTimeSplits) {
  RTimer::gameTime = 0.25f;
  // Blink is true in the second half of each period, measured on gameTime: with a period of 1,
  // 0.25 is off while 0.75 and 3.75 are on.
  EXPECT_FALSE(RTimer::Blink(1.0f));
  RTimer::gameTime = 0.75f;
  EXPECT_TRUE(RTimer::Blink(1.0f));
  RTimer::gameTime = 3.75f;
  EXPECT_TRUE(RTimer::Blink(1.0f));

  struct Case {
    f32 seconds;
    u32 minutes, secs, hundredths;
  };
  // Seconds round to the nearest hundredth and the carry moves up: 59.999 becomes 1:00.00 and
  // 0.006 becomes one hundredth. Minutes are not folded into hours, so 3600 s is 60 minutes.
  const Case cases[] = {
      {125.006f, 2, 5, 1}, {59.999f, 1, 0, 0}, {0.0f, 0, 0, 0}, {3600.0f, 60, 0, 0}, {61.25f, 1, 1, 25}};
  for (const Case& c : cases) {
    u32 m = 99, s = 99, h = 99;
    RTimer::ToMinSecHundredths(c.seconds, m, s, h);
    EXPECT_EQ(m, c.minutes) << c.seconds;
    EXPECT_EQ(s, c.secs) << c.seconds;
    EXPECT_EQ(h, c.hundredths) << c.seconds;
  }
  u32 h, m, s;
  // Here seconds round to whole numbers: 3725.4 is 1 h, 2 min and 5 s, and 59.6 carries to 1 min.
  RTimer::ToHourMinSec(3725.4f, h, m, s);
  EXPECT_EQ(h, 1u);
  EXPECT_EQ(m, 2u);
  EXPECT_EQ(s, 5u);
  RTimer::ToHourMinSec(59.6f, h, m, s);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(m, 1u);
  EXPECT_EQ(s, 0u);
}

TEST_F(RTimerTest, BlinkerAlternatesHalfPeriods) {
  Blinker b;
  b.halfPeriod = 0.5f;
  // With steps of 0.25 and a half-period of 0.5, the result flips each time the elapsed time
  // reaches a multiple of 0.5. It is true at 0.25, false at 0.5 and 0.75, and true again at 1.0.
  const bool expected[] = {true, false, false, true, true, false, false, true};
  for (bool e : expected) EXPECT_EQ(b.Update(0.25f), e);
  RTimer::frameTime = 0.25f;  // dt 0 takes the frame time
  EXPECT_TRUE(b.Update(0.0f));
  // elapsed wraps instead of growing: after 2.25 s in total it reads 0.25.
  EXPECT_EQ(b.elapsed, 0.25f);
}

TEST_F(RTimerTest, TicksPer100msIsMeasuredOnce) {
  // The first call sleeps 100 ms and counts the ticks. The value is kept, so the second call does
  // not sleep.
  EXPECT_EQ(RTimer::TicksPer100ms(), 100000u);
  EXPECT_EQ(RTimer::TicksPer100ms(), 100000u);
  ASSERT_EQ(g_sleeps.size(), 1u);
  EXPECT_EQ(g_sleeps[0], 100u);
}

// The system's ticks are nanoseconds: the first file read must not wait
// 100 ms to learn it (a fake sleep stands in to see that none happens).
TEST_F(RTimerTest, SystemTicksNeedNoMeasuringSleep) {
  const RTimerClock systemTicks = {FakeMillis, nullptr, FakeSleep};
  RTimer::SetClock(&systemTicks);
  EXPECT_EQ(RTimer::TicksPer100ms(), 100000000u);
  EXPECT_TRUE(g_sleeps.empty());
}

TEST(RTimerSystemClock, MonotonicAndNeverZero) {
  // SetClock(nullptr) selects the real clock. Milliseconds start above zero, a 2 ms sleep advances
  // them by at least 2, and two tick reads in a row strictly increase.
  RTimer::SetClock(nullptr);
  u64 a = RTimer::ReadMillis();
  RTimer::Sleep(2);
  u64 b = RTimer::ReadMillis();
  EXPECT_GT(a, 0u);
  EXPECT_GE(b, a + 2);
  u64 t0 = RTimer::ReadTicks();
  EXPECT_GT(RTimer::ReadTicks(), t0);
}

TEST(Sampler, RingKeepsCapacityMinusOneSamples) {
  SampleRing ring;
  // Allocate(5) gives five slots but the ring holds four samples, and At(0) is the oldest.
  ASSERT_TRUE(ring.Allocate(5));
  for (int i = 1; i <= 4; ++i) ring.Push((f32)i);
  EXPECT_EQ(ring.count, 4);
  EXPECT_EQ(ring.At(0), 1.0f);
  ring.Push(5.0f);  // the fifth push drops the oldest
  EXPECT_EQ(ring.count, 4);
  EXPECT_EQ(ring.At(0), 2.0f);
  EXPECT_EQ(ring.At(3), 5.0f);
  for (int i = 6; i <= 13; ++i) ring.Push((f32)i);
  EXPECT_EQ(ring.count, 4);
  // After 13 pushes in all, only the last four, 10 to 13, remain.
  EXPECT_EQ(ring.At(0), 10.0f);
  EXPECT_EQ(ring.At(3), 13.0f);
  ring.Free();
  ring.Push(1.0f);  // no data: nothing happens
  EXPECT_EQ(ring.count, 0);
}

TEST(Sampler, InitTakesTheLogicalScreenWidth) {
  u32 saved = GetPlatformMode();
  SetPlatformMode(0x2000);  // wide "pc": 853 pixels
  Sampler s;
  s.Init(2.0f, 60, -1.0f);
  // The capacity is the 853-pixel width plus one, so the ring keeps one sample per pixel.
  EXPECT_EQ(s.samples.capacity, 854);
  EXPECT_EQ(s.samples.count, 0);
  // A positive rate is samples per second, so the interval is its reciprocal.
  EXPECT_FLOAT_EQ(s.interval, 1.0f / 60.0f);
  EXPECT_EQ(s.scale, 2.0f);
  EXPECT_EQ(s.offset, -1.0f);
  EXPECT_EQ(s.maximum, -520093696.0f);
  EXPECT_EQ(s.reference1, 3.4028235e38f);
  EXPECT_EQ(s.reference2, 3.4028235e38f);
  SetPlatformMode(saved);

  Sampler zero;
  zero.scale = 7.0f;
  zero.Init(1.0f, 0, 0.0f);  // rate 0: a ring of one slot, nothing else set
  EXPECT_EQ(zero.samples.capacity, 1);
  EXPECT_EQ(zero.scale, 7.0f);
  // With one slot the ring holds no samples, so the sample is dropped.
  zero.AddSample(3.0f);
  EXPECT_EQ(zero.samples.count, 0);
}

TEST(Sampler, SampleRateInFramesOrSeconds) {
  Sampler frames;
  frames.Init(1.0f, -2, 0.0f);  // every second call, whatever the frame time
  RTimer::frameTime = 10.0f;
  for (int i = 0; i < 6; ++i) frames.AddSample((f32)i);
  ASSERT_EQ(frames.samples.count, 3);
  EXPECT_EQ(frames.samples.At(0), 0.0f);
  EXPECT_EQ(frames.samples.At(1), 2.0f);
  EXPECT_EQ(frames.samples.At(2), 4.0f);
  // maximum tracks the largest sample kept.
  EXPECT_EQ(frames.maximum, 4.0f);

  Sampler timed;
  timed.Init(1.0f, 10, 0.0f);  // every 0.1 s
  RTimer::frameTime = 0.05f;
  // At 0.05 s per frame, a 0.1 s interval takes every second call, so the kept samples are 0, 2
  // and 4.
  for (int i = 0; i < 6; ++i) timed.AddSample((f32)i);
  ASSERT_EQ(timed.samples.count, 3);
  EXPECT_EQ(timed.samples.At(1), 2.0f);
  // frameTime is static, so it is reset for later tests.
  RTimer::frameTime = 0.0f;
}
