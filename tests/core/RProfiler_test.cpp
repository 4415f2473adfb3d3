// The frame profiler's counters and statistics, on a stepped millisecond
// clock.
#include "engine/core/RProfiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/RTimer.h"
#include "tests/support/Recorders.h"

namespace {

u64 g_now = 1000;
u64 Now() { return g_now; }

class ProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const RTimerClock clock = {Now, nullptr, nullptr};
    RTimer::SetClock(&clock);
    g_now = 1000;
    savedFrame = RTimer::frameCount;
    RTimer::frameCount = 1;
  }
  void TearDown() override {
    RTimer::SetClock(nullptr);
    RTimer::frameCount = savedFrame;
  }
  // Times a stretch of ms milliseconds on the counter.
  static void Run(RProfCounter* counter, u64 ms) {
    counter->Start();
    g_now += ms;
    counter->Stop();
  }

  u32 savedFrame = 0;
};

TEST_F(ProfilerTest, FrameSumsGiveLastMinimumMaximumAndAverage) {
  RProfiler profiler;
  RProfCounter* counter = profiler.Add("update");
  ASSERT_NE(counter, nullptr);
  EXPECT_STREQ(counter->name, "update");
  EXPECT_EQ(counter->minimum, 0x1F000000u);

  struct Frame {
    u64 first, second;  // two stretches timed in the frame
    u32 last, minimum, maximum, average;
  };
  const Frame frames[] = {
      {3, 4, 7, 7, 7, 7},    // the sum of the frame, not the single stretches
      {2, 3, 5, 5, 7, 6},
      {10, 0, 10, 5, 10, 7},  // (6 x 2 + 10) / 3, truncated
      {0, 0, 0, 0, 10, 5},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.last);
    profiler.BeginFrame();
    Run(counter, f.first);
    g_now += 50;  // time between the stretches is not counted
    Run(counter, f.second);
    profiler.EndFrame();
    EXPECT_EQ(counter->last, f.last);
    EXPECT_EQ(counter->minimum, f.minimum);
    EXPECT_EQ(counter->maximum, f.maximum);
    EXPECT_EQ(counter->average, f.average);
  }
  EXPECT_EQ(counter->frames, 4u);
  EXPECT_EQ(counter->start, 0u);  // after Stop: the elapsed time of the last stretch

  profiler.ResetStats();
  EXPECT_EQ(counter->minimum, 0x1F000000u);
  EXPECT_EQ(counter->maximum + counter->last + counter->average + counter->frames, 0u);
}

TEST_F(ProfilerTest, PercentIsAShareOfASixtyHertzFrameOnTheCountersOwnClock) {
  // The sums are milliseconds: 1/60 s is 100 %, whatever the tick counter
  // of the processor says.
  const u32 savedTicks = RTimer::ticksPer100ms;
  for (u32 ticks : {1u, 100u, 2400000u}) {
    RTimer::ticksPer100ms = ticks;
    EXPECT_FLOAT_EQ(RProfCounter::Percent(50), 300.0f);
    EXPECT_FLOAT_EQ(RProfCounter::Percent(0), 0.0f);
  }
  RTimer::ticksPer100ms = savedTicks;

  RProfiler profiler;
  RProfCounter* counter = profiler.Add("draw");
  profiler.BeginFrame();
  Run(counter, 5);
  RTimer::frameCount = 16;  // a multiple of 8 refreshes the shown value
  profiler.EndFrame();
  EXPECT_FLOAT_EQ(counter->displayValue, 30.0f);
  profiler.BeginFrame();
  Run(counter, 8);
  RTimer::frameCount = 17;
  profiler.EndFrame();
  EXPECT_FLOAT_EQ(counter->displayValue, 30.0f);
  EXPECT_EQ(counter->last, 8u);
}

TEST_F(ProfilerTest, CountersByIdTotalAndPlainCounts) {
  RProfiler profiler;
  RProfCounter* ent = profiler.AddWithId("Ent", 0);
  RProfCounter* cam = profiler.AddWithId("Cam", 2);
  RProfCounter* again = profiler.AddWithId("Cam2", 2);
  RProfCounter* polygons = profiler.Add("polygons");

  profiler.BeginFrame();
  profiler.StartTotal();
  profiler.Start(2);
  g_now += 4;
  profiler.Stop(2);
  profiler.Start(0);
  g_now += 1;
  profiler.Stop(0);
  profiler.Start(77);  // no counter has the id: nothing happens
  profiler.Stop(77);
  polygons->Add(1200);
  polygons->Add(34);
  profiler.StopTotal();
  profiler.EndFrame();

  EXPECT_EQ(cam->last, 4u);
  EXPECT_EQ(again->last, 0u);  // only the first counter with the id runs
  EXPECT_EQ(ent->last, 1u);
  EXPECT_EQ(polygons->last, 1234u);
  EXPECT_EQ(profiler.Total().last, 5u);

  // A disabled counter neither counts nor takes the frame.
  cam->enabled = 0;
  profiler.BeginFrame();
  Run(cam, 9);
  cam->Add(3);
  profiler.EndFrame();
  EXPECT_EQ(cam->accumulated, 0u);
  EXPECT_EQ(cam->last, 4u);
  EXPECT_EQ(cam->frames, 1u);
  EXPECT_EQ(cam->Log(nullptr), -1.0f);
}

TEST_F(ProfilerTest, AverageRestartsWhenTheFrameCountWraps) {
  RProfCounter counter;
  counter.frames = 0xFFFFFFFFu;
  counter.average = 40;
  counter.accumulated = 9;
  counter.EndFrame();
  EXPECT_EQ(counter.average, 0u);
  EXPECT_EQ(counter.frames, 0u);
  counter.EndFrame();
  EXPECT_EQ(counter.average, 9u);
}

TEST_F(ProfilerTest, RemoveAndClearFreeCountersButKeepTotal) {
  RProfiler profiler;
  RProfCounter* a = profiler.Add("a");
  RProfCounter* b = profiler.Add("b");
  RProfCounter* c = profiler.Add("c");
  EXPECT_EQ(profiler.Remove(b), c);
  EXPECT_EQ(profiler.Remove(c), nullptr);
  EXPECT_EQ(profiler.Remove(nullptr), nullptr);
  RProfCounter stranger;
  EXPECT_EQ(profiler.Remove(&stranger), nullptr);
  EXPECT_EQ(profiler.GetCounterCount(), 1);
  EXPECT_EQ(profiler.Find("a"), a);

  // The renderer's counters by name: each name once.
  EXPECT_TRUE(profiler.AddCounter("polygons"));
  EXPECT_FALSE(profiler.AddCounter("polygons"));
  profiler.Count("polygons", 12);
  profiler.Count("unknown", 12);
  EXPECT_EQ(profiler.GetSum("polygons"), 12u);
  EXPECT_TRUE(profiler.RemoveCounter("polygons"));
  EXPECT_FALSE(profiler.RemoveCounter("polygons"));

  profiler.StartTotal();
  g_now += 3;
  profiler.StopTotal();
  profiler.Clear();
  EXPECT_EQ(profiler.GetCounterCount(), 0);
  EXPECT_EQ(profiler.Total().accumulated, 3u);
}

TEST_F(ProfilerTest, LogLinesInPercentOrInTheCountersUnit) {
  RProfiler profiler;
  RProfCounter* fresh = profiler.Add("fresh");  // never ended a frame
  RProfCounter* timed = profiler.Add("timed");
  timed->label = "shown label";
  profiler.Add("");  // no text: not logged
  profiler.BeginFrame();
  Run(timed, 2);
  timed->EndFrame();

  // The engine's formatter pads the integer digits of %3.2f to three.
  LogRecorder log;
  EXPECT_FLOAT_EQ(fresh->Log(nullptr), 0.0f);
  EXPECT_FLOAT_EQ(timed->Log(nullptr), 12.0f);
  EXPECT_TRUE(log.Contains("fresh   0.00% [  0.00% -  0.00%]"));  // no minimum yet shows 0
  EXPECT_TRUE(log.Contains("shown label  12.00% [ 12.00% - 12.00%]"));

  log.clear();
  timed->divisor = 4;
  profiler.LogAll();
  EXPECT_STREQ(fresh->unit, "ms");
  EXPECT_TRUE(log.Contains("fresh   0.00 [  0.00 -  0.00] <ms>"));
  EXPECT_TRUE(log.Contains("shown label   0.50 [  0.50 -  0.50] <ms>"));
  EXPECT_TRUE(log.Contains("Total   0.00% [  0.00% -  0.00%]"));
  EXPECT_EQ(log.records().size(), 3u);
}

}  // namespace

namespace {

// The running average of a long run of large counts does not wrap.
TEST(ProfCounterAverage, HoldsOverLongRuns) {
  RProfCounter counter;
  counter.average = 100000;
  counter.frames = 100000;  // average x frames is past 32 bits
  counter.accumulated = 100000;
  counter.EndFrame();
  EXPECT_EQ(counter.average, 100000u);
  EXPECT_EQ(counter.frames, 100001u);
}

}  // namespace
