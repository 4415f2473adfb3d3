// Ghost replays: recording, playback with blending, the buffer limits and
// the hand-over of a recording to the ghost to play.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/RTimer.h"
#include "engine/scene/Car.h"
#include "engine/scene/GhostCar.h"
#include "tests/support/Recorders.h"

namespace {

const f32 kDt = 1.0f / 60.0f;

// A pose along a curve: x grows, z bends, the car turns about y.
void PoseAt(u32 i, f32 pos[3], RQuat& rot) {
  pos[0] = 100.0f * static_cast<f32>(i);
  pos[1] = 5.0f;
  pos[2] = 3.0f * static_cast<f32>(i * i);
  rot.SetRotY(0.01f * static_cast<f32>(i));
}

void RecordPath(GhostCarPlayer& g, u32 n, f32 dt) {
  for (u32 i = 0; i < n; ++i) {
    f32 pos[3];
    RQuat rot;
    PoseAt(i, pos, rot);
    ASSERT_TRUE(g.Record(pos, rot, static_cast<u16>(i), dt));
  }
}

// Restores the car's ghost pair and frame time after a test.
class GhostPairScope {
 public:
  GhostPairScope() : frameTime_(RTimer::frameTime) {}
  ~GhostPairScope() {
    Car::GhostInit(0);
    RTimer::frameTime = frameTime_;
  }

 private:
  f32 frameTime_;
};

TEST(GhostCarPlayer, PlaysBackTheRecordedPathFrameByFrameAndBlendsBetween) {
  GhostCarPlayer g;
  g.Allocate(32);
  RecordPath(g, 20, kDt);
  EXPECT_EQ(20u, g.GetValidFrames());
  g.Rewind(false);
  EXPECT_EQ(20u, g.GetValidFrames());

  // The first call gives frame 0, each further step of the recording's
  // frame time the next recorded frame.
  for (u32 i = 0; i < 20; ++i) {
    const GhostFrame* f = g.Play(i == 0 ? 0.0f : kDt);
    ASSERT_NE(nullptr, f);
    f32 pos[3];
    RQuat rot;
    PoseAt(i, pos, rot);
    EXPECT_NEAR(pos[0], f->pos[0], 1e-2f) << i;
    EXPECT_NEAR(pos[2], f->pos[2], 1e-2f) << i;
  }
  // Past the end the last frame stays.
  const GhostFrame* last = g.Play(kDt);
  EXPECT_NEAR(1900.0f, last->pos[0], 1e-2f);

  // Half a frame in: half-way between frames 4 and 5 (z bends: not the
  // average of the two positions' squares).
  g.Rewind(false);
  g.Play(0.0f);
  for (int i = 0; i < 4; ++i) g.Play(kDt);
  const GhostFrame* mid = g.Play(kDt * 0.5f);
  EXPECT_NEAR(450.0f, mid->pos[0], 0.05f);
  EXPECT_NEAR((3.0f * 16 + 3.0f * 25) / 2.0f, mid->pos[2], 0.05f);
  const f32 n = std::sqrt(mid->rot.NormSq());
  EXPECT_NEAR(1.0f, n, 1e-4f);
}

TEST(GhostCarPlayer, FramesRecordedWhileTimeStoodStillPlayWithoutDividingByZero) {
  GhostCarPlayer g;
  g.Allocate(8);
  RecordPath(g, 5, 0.0f);  // every frame at time 0 (inactive window)
  g.Rewind(false);
  for (int step = 0; step < 6; ++step) {
    const GhostFrame* f = g.Play(step == 0 ? 0.0f : kDt);
    ASSERT_NE(nullptr, f);
    for (f32 v : f->pos) EXPECT_TRUE(std::isfinite(v)) << step;
    EXPECT_TRUE(std::isfinite(f->rot.w)) << step;
  }
}

TEST(GhostCarPlayer, LimitsAreLoggedAndChangeNothing) {
  LogRecorder log;
  GhostCarPlayer g;
  EXPECT_EQ(nullptr, g.Play(kDt)) << "no buffer: nothing to play";

  g.Allocate(4);
  RecordPath(g, 4, kDt);
  f32 pos[3] = {9, 9, 9};
  RQuat rot;
  rot.Identity();
  EXPECT_FALSE(g.Record(pos, rot, 0, kDt));
  EXPECT_TRUE(log.Contains("GhostCarPlayer::Record() Out of buffer!", 'E'));
  EXPECT_EQ(4u, g.GetValidFrames());
  EXPECT_EQ(300.0f, g.GetFrames()[3].pos[0]);

  struct Case {
    u32 last;
    bool accepted;
    u32 valid;
  };
  const Case cases[] = {{0, true, 0}, {2, true, 2}, {4, true, 4}, {5, false, 2}};
  for (const Case& c : cases) {
    g.Allocate(4);
    RecordPath(g, 4, kDt);
    g.SetBuffer(2);
    log.clear();
    EXPECT_EQ(c.accepted, g.SetBuffer(c.last)) << c.last;
    EXPECT_EQ(c.valid, g.GetValidFrames()) << c.last;
    EXPECT_EQ(!c.accepted, log.Contains("GhostCarPlayer::SetBuffer() lastFrameNum out of buffer!", 'E')) << c.last;
  }
  // The frames beyond the last valid one are cleared to zero bytes.
  g.Allocate(4);
  RecordPath(g, 4, kDt);
  g.SetBuffer(2);
  EXPECT_EQ(100.0f, g.GetFrames()[1].pos[0]);
  EXPECT_EQ(0.0f, g.GetFrames()[2].pos[0]);
  EXPECT_EQ(0.0f, g.GetFrames()[3].rot.w);
}

TEST(GhostCarPlayer, GoToAndRewindMoveTheCursorOnly) {
  LogRecorder log;
  GhostCarPlayer g;
  g.Allocate(10);
  RecordPath(g, 6, kDt);
  g.Rewind(false);
  g.Play(0.0f);
  g.Play(kDt);
  const f32 clock = g.GetClock();

  struct Case {
    u32 to;
    u32 index;
    const char* message;
  };
  const Case cases[] = {{3, 3, nullptr},
                        {5, 5, nullptr},
                        {6, 5, "GhostCarPlayer::GoTo() Position passed last data!"},
                        {40, 5, "GhostCarPlayer::GoTo() Position out of bounds!"}};
  for (const Case& c : cases) {
    log.clear();
    g.GoTo(c.to);
    EXPECT_EQ(c.index, g.GetIndex()) << c.to;
    EXPECT_EQ(clock, g.GetClock()) << c.to;
    if (c.message) {
      EXPECT_TRUE(log.Contains(c.message, 'E')) << c.to;
    } else {
      EXPECT_TRUE(log.records().empty()) << c.to;
    }
  }
  g.Rewind(false);
  EXPECT_EQ(0u, g.GetIndex());
  EXPECT_EQ(0.0f, g.GetClock());
  EXPECT_EQ(6u, g.GetValidFrames());
  g.Rewind(true);
  EXPECT_EQ(0u, g.GetValidFrames());
}

TEST(GhostCarPlayer, LerpBlendsPositionAndRotationAndCopiesBeyondOne) {
  GhostFrame a, b, out;
  a.Clear();
  b.Clear();
  b.pos[0] = 10.0f;
  b.time = 2.0f;
  b.rot.SetRotY(1.0f);
  b.flags = 7;
  GhostCarPlayer::Lerp(out, a, b, 0.5f);
  EXPECT_FLOAT_EQ(5.0f, out.pos[0]);
  EXPECT_FLOAT_EQ(1.0f, out.time);
  RQuat half;
  half.SetRotY(0.5f);
  EXPECT_NEAR(half.y, out.rot.y, 1e-4f);
  EXPECT_NEAR(half.w, out.rot.w, 1e-4f);
  GhostCarPlayer::Lerp(out, a, b, 1.5f);
  EXPECT_FLOAT_EQ(10.0f, out.pos[0]);
  EXPECT_EQ(7, out.flags);
}

// A full lap (as many frames as the capacity) recorded, handed to the ghost
// and played whole; the two buffers stay apart, so the next recording and
// the next GhostInit free each exactly once (the sanitizer build checks).
TEST(CarGhost, AFullRecordingIsSwappedAndPlaysWhole) {
  GhostPairScope scope;
  LogRecorder log;
  const u32 n = 48;
  Car::GhostInit(n);
  EXPECT_FALSE(Car::IsGhostOn());
  GhostCarPlayer& rec = Car::GetGhostRecording();
  GhostCarPlayer& play = Car::GetGhostToPlay();
  RecordPath(rec, n, kDt);
  const GhostFrame* recorded = rec.GetFrames();

  Car::GhostSwap();
  EXPECT_TRUE(Car::IsGhostOn());
  EXPECT_FALSE(log.Contains("out of buffer", 'E'));
  EXPECT_EQ(recorded, play.GetFrames()) << "the ghost plays the recording's frames";
  EXPECT_NE(play.GetFrames(), rec.GetFrames());
  EXPECT_EQ(n, play.GetValidFrames());
  EXPECT_EQ(0u, rec.GetValidFrames());

  // The next recording writes its own buffer while the ghost plays.
  RecordPath(rec, 10, kDt);
  play.Play(0.0f);
  const GhostFrame* f = nullptr;
  for (u32 i = 1; i < n; ++i) f = play.Play(kDt);
  ASSERT_NE(nullptr, f);
  EXPECT_NEAR(100.0f * (n - 1), f->pos[0], 0.05f);
  EXPECT_EQ(n - 1, play.GetIndex());

  // Swapping again hands the second recording over; the first lap's buffer
  // becomes the recording's.
  Car::GhostSwap();
  EXPECT_EQ(10u, play.GetValidFrames());
  EXPECT_EQ(recorded, rec.GetFrames());
  Car::GhostInit(n);
  Car::GhostOff();
  EXPECT_FALSE(Car::IsGhostOn());
}

}  // namespace
