// Sample graphs: the window-wide form, the graph's 2D lines and the list of
// graphs drawn together.
#include "engine/core/Sampler.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/RTimer.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/ScreenMapping.h"

namespace {

struct Line {
  s32 x0, y0, x1, y1;
  u32 colour;
};

class SamplerDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedLogical[0] = BlueRoses::GetLogicalWidth();
    savedLogical[1] = BlueRoses::GetLogicalHeight();
    savedWindow[0] = BlueRoses::GetWindowWidth();
    savedWindow[1] = BlueRoses::GetWindowHeight();
    BlueRoses::SetLogicalSize(640, 480);
    BlueRoses::SetWindowSize(9, 100);
    BlueRoses::GetQueuedLines().Clear();
  }
  void TearDown() override {
    BlueRoses::GetQueuedLines().Clear();
    BlueRoses::SetLogicalSize(savedLogical[0], savedLogical[1]);
    BlueRoses::SetWindowSize(savedWindow[0], savedWindow[1]);
  }
  static std::vector<Line> Lines() {
    std::vector<Line> out;
    for (s32 i = 0; i < BlueRoses::GetQueuedLines().Count(); ++i) {
      const LineCache& l = BlueRoses::GetQueuedLines()[i];
      EXPECT_EQ(l.flags & LINE_2D, LINE_2D);
      out.push_back({static_cast<s32>(l.start[0]), static_cast<s32>(l.start[1]), static_cast<s32>(l.end[0]),
                     static_cast<s32>(l.end[1]), l.startColour});
    }
    return out;
  }

  u16 savedLogical[2], savedWindow[2];
};

TEST_F(SamplerDrawTest, Init2SpansMinimumToMaximumOverTheWindowWidth) {
  Sampler s;
  s.maximum = 42.0f;
  s.Init2(-3.0f, 3.0f, 60);
  EXPECT_EQ(s.samples.capacity, 10);  // window width 9, plus one
  EXPECT_FLOAT_EQ(s.interval, 1.0f / 60.0f);
  EXPECT_FLOAT_EQ(s.scale, 1.0f / 6.0f);
  EXPECT_EQ(s.offset, -3.0f);
  EXPECT_EQ(s.maximum, 42.0f);  // left as it was
  EXPECT_EQ(s.reference1, Sampler::kNoReference);

  Sampler everyCall;
  everyCall.Init2(0.0f, 1.0f, 0);
  EXPECT_EQ(everyCall.interval, 0.0f);
  for (int i = 0; i < 3; ++i) everyCall.AddSample(static_cast<f32>(i));
  EXPECT_EQ(everyCall.samples.count, 3);
}

TEST_F(SamplerDrawTest, GraphLinesRunToTheRightEdgeAndClampToTheScreen) {
  Sampler s;
  s.Init2(-3.0f, 3.0f, 0);
  s.colour = 0xFF00FF00;
  s.visible = 1;
  const f32 values[] = {0.0f, 3.0f, -100.0f, 100.0f};
  for (f32 v : values) s.AddSample(v);
  s.Draw(400, 16);

  // Value 0 of -3 .. 3 is drawn at trunc(0.5 h) - H/2; the graph is clamped
  // to -H/2 .. H/2 - 1.
  const s32 zero = 200 - 240;
  const std::vector<Line> lines = Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].x0, 300);  // legend mark at the right edge
  EXPECT_EQ(lines[0].x1, 320);
  EXPECT_EQ(lines[0].y0, 24);
  // step = 640 / 10 = 64; four samples, so the first starts 4 steps left of
  // the right edge.
  struct Expected {
    s32 x0, y0, x1, y1;
  };
  const Expected graph[] = {{64, zero, 128, 400 - 240}, {128, 160, 192, -240}, {192, -240, 256, 239}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[1 + i].x0, graph[i].x0);
    EXPECT_EQ(lines[1 + i].y0, graph[i].y0);
    EXPECT_EQ(lines[1 + i].x1, graph[i].x1);
    EXPECT_EQ(lines[1 + i].y1, graph[i].y1);
    EXPECT_EQ(lines[1 + i].colour, 0xFF00FF00u);
  }
}

TEST_F(SamplerDrawTest, ReferenceLinesCrossTheScreenAndHiddenGraphsDrawNothing) {
  Sampler s;
  s.Init2(0.0f, 10.0f, 0);
  s.reference2 = 5.0f;
  s.Draw(100, 0);
  EXPECT_TRUE(Lines().empty());

  s.visible = 1;
  s.Draw(100, 0);
  const std::vector<Line> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);  // the legend and the one reference
  EXPECT_EQ(lines[1].x0, -320);
  EXPECT_EQ(lines[1].x1, 320);
  EXPECT_EQ(lines[1].y0, 50 - 240);
  EXPECT_EQ(lines[1].y1, 50 - 240);

  // A graph of no height gives defined lines.
  Sampler flat;
  flat.Init2(1.0f, 1.0f, 0);
  flat.visible = 1;
  flat.reference1 = 1.0f;
  flat.AddSample(1.0f);
  flat.AddSample(2.0f);
  flat.Draw(100, 0);
  EXPECT_EQ(Lines().size(), 2u + 3u);
}

TEST_F(SamplerDrawTest, ListDrawsEachGraphSixteenPixelsLower) {
  SamplerList list;
  for (int i = 0; i < 3; ++i) {
    Sampler* s = list.Add();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->samples.data, nullptr);
    s->Init2(0.0f, 1.0f, 60);
    s->visible = i != 1;
  }
  EXPECT_EQ(list.Count(), 3);
  list.Draw();
  const std::vector<Line> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].y0, 0 + 8);
  EXPECT_EQ(lines[1].y0, 32 + 8);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.First(), nullptr);
}

}  // namespace

namespace {

TEST_F(SamplerDrawTest, ScaleRulerRisesFromTheBottomEdgeWithLabelledOddMarks) {
  Sampler s;
  s.Init2(0.0f, 1.0f, 0);
  s.DrawScale(400);
  EXPECT_TRUE(Lines().empty());  // no samples, no ruler

  s.AddSample(0.5f);
  s.DrawScale(400);
  const std::vector<Line> lines = Lines();
  ASSERT_EQ(lines.size(), 41u);
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    // Mark i sits 400 x 0.05 x i pixels above the bottom edge (-240).
    EXPECT_EQ(lines[i].y0, -240 + 20 * static_cast<s32>(i));
    EXPECT_EQ(lines[i].y1, lines[i].y0);
    EXPECT_EQ(lines[i].x1, 320);
    const bool labelled = i % 2 == 0;  // the 1st, 3rd, ... mark
    EXPECT_EQ(lines[i].x0, labelled ? 310 : 300);
    EXPECT_EQ(lines[i].colour, labelled ? 0xFF00FFFFu : 0xFFB3B3B3u);
  }
}

// Milliseconds the frame timer reads while a test runs.
u64 g_now = 1000;
u64 Now() { return g_now; }

TEST_F(SamplerDrawTest, TimedSamplerDrawsSamplesAgainstTheirAge) {
  const RTimerClock clock = {Now, nullptr, nullptr};
  RTimer::SetClock(&clock);
  TimedSampler s;
  s.Init(0.5f, -1, 0.0f);  // every call; 0.5 pixel per millisecond, 0.5 per unit
  s.visible = 1;
  const struct {
    u64 at;
    f32 value;
  } samples[] = {{1000, 0.0f}, {1040, 200.0f}, {1100, 400.0f}};
  for (const auto& sample : samples) {
    g_now = sample.at;
    s.AddSample(sample.value);
  }
  ASSERT_EQ(s.samples.count, 3);
  EXPECT_EQ(s.StampAt(0), 1000u);
  EXPECT_EQ(s.StampAt(2), 1100u);
  EXPECT_EQ(s.StampAt(3), 0u);  // past the samples
  s.Draw(1);
  const std::vector<Line> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  // The newest sample at the right edge, the others by age.
  EXPECT_EQ(lines[0].x0, 320 - 50);
  EXPECT_EQ(lines[0].x1, 320 - 30);
  EXPECT_EQ(lines[1].x1, 320);
  EXPECT_EQ(lines[0].y0, -240);
  EXPECT_EQ(lines[0].y1, 100 - 240);
  EXPECT_EQ(lines[1].y1, 200 - 240);
  EXPECT_EQ(lines[0].colour, TimedSampler::kColour);

  // A full ring keeps each stamp beside its value.
  for (s32 i = 0; i < s.samples.capacity + 5; ++i) {
    g_now = 2000 + static_cast<u64>(i);
    s.AddSample(static_cast<f32>(i));
  }
  const s16 last = static_cast<s16>(s.samples.count - 1);
  EXPECT_EQ(s.StampAt(last) - s.StampAt(0), static_cast<u32>(last));
  EXPECT_EQ(s.samples.At(last) - s.samples.At(0), static_cast<f32>(last));
  RTimer::SetClock(nullptr);
}

TEST_F(SamplerDrawTest, FpsGraphIsDrawnOnlyWhileShown) {
  RFpsMeter meter;
  meter.graph.Init2(0.0f, 60.0f, 0);
  meter.graph.visible = 1;
  meter.graph.AddSample(30.0f);
  meter.graph.AddSample(60.0f);
  meter.DrawGraph();
  EXPECT_TRUE(Lines().empty());
  meter.graphShown = 1;
  meter.DrawGraph();
  const std::vector<Line> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);  // legend mark at y 0 + 8, one graph line
  EXPECT_EQ(lines[0].y0, 8);
}

}  // namespace
