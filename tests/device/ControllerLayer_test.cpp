// The controller layer: connection codes and their debounce, the pointer
// stick, rumble patterns, shake and tilt gestures, and the pads reading two
// remotes on the fake HID bus through the poll thread.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/RTimer.h"
#include "engine/core/Sampler.h"
#include "tests/support/TestStartup.h"

#include "tests/device/MotionRemoteFixture.h"
#include "tests/device/ScriptedKeys.h"
#include "tests/support/Recorders.h"

namespace {

constexpr f32 kFrame = 1.0f / 60.0f;

class ControllerLayerTest : public RemoteFixture {
 protected:
  // The layer started over an empty bus, its poll thread running.
  void Started(u32 mask, u32 count = 1) {
    WiiController::Start(mask, count);
    WiiController::StartPolling();
  }
};

TEST_F(ControllerLayerTest, ConnectionCodesFollowTheExtensionRules) {
  const struct {
    u32 mask;
    s32 reason;
    s32 type;
    s32 code;
  } cases[] = {
      {0x501, 0, 1, 2},     // the game's flags: a Nunchuk is not accepted
      {0x501, 0, 0, 0},
      {0x102, 0, 0, 1},     // a Nunchuk wanted, only the remote there
      {0x102, 0, 1, 0},
      {0x102, 0, 2, 2},
      {0x004, 0, 2, 0},
      {0x006, 0, 0, 1},
      {0x501, 0, 3, 2},     // no mask accepts other types
      {0x501, 0, 253, -1},  // unusable types count as no remote
      {0x501, -1, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.mask << " type " << std::dec << c.type);
    Started(c.mask);
    WiiController::ConnectCallback(0, c.reason);
    WiiController::ExtCallback(0, c.type);
    WiiController::Update(kFrame);
    EXPECT_EQ(WiiController::GetConnection(0), c.code);
    EXPECT_EQ(WiiController::IsConnected(0), c.code >= 0);
    EXPECT_EQ(WiiController::IsConnectedGood(0), c.code == 0);
    WiiController::Shutdown();
  }
}

TEST_F(ControllerLayerTest, ALossIsReportedAfterHalfASecond) {
  Started(0x501);
  WiiController::ConnectCallback(0, 0);
  WiiController::Update(kFrame);
  EXPECT_EQ(WiiController::GetDebouncedConnection(0), 0);  // a connection shows at once
  WiiController::ConnectCallback(0, -1);
  int frames = 0;
  while (WiiController::GetDebouncedConnection(0) == 0 && frames < 100) {
    WiiController::Update(kFrame);
    ++frames;
  }
  EXPECT_GE(frames, 29);
  EXPECT_LE(frames, 31);
  EXPECT_EQ(WiiController::GetDebouncedConnection(0), -1);
  // A loss shorter than half a second never shows.
  WiiController::ConnectCallback(0, 0);
  WiiController::Update(kFrame);
  EXPECT_EQ(WiiController::GetDebouncedConnection(0), 0);
  WiiController::ConnectCallback(0, -1);
  for (int i = 0; i < 20; ++i) {
    WiiController::Update(kFrame);
    EXPECT_EQ(WiiController::GetDebouncedConnection(0), 0);
  }
  WiiController::ConnectCallback(0, 0);
  for (int i = 0; i < 40; ++i) {
    WiiController::Update(kFrame);
    EXPECT_EQ(WiiController::GetDebouncedConnection(0), 0);
  }
}

TEST_F(ControllerLayerTest, PointerStickHoldsFiveSecondsThenFollowsTheBand) {
  Started(0x501);
  const f32 left[2] = {0.15f, 0.5f};
  f32 stick[2] = {9, 9};
  f32 t = 0.0f;
  for (; t < 4.9f; t += kFrame) {
    WiiController::StepPointerStick(0, left, kFrame, stick);
    ASSERT_EQ(stick[0], 0.0f) << t;
  }
  for (int i = 0; i < 12; ++i) WiiController::StepPointerStick(0, left, kFrame, stick);
  // Edges 0.3 and factor 0.3 (stored 0.6): (0.15 - 0.3) / 0.3 x 0.6.
  EXPECT_NEAR(stick[0], -0.3f, 1e-6f);
  EXPECT_EQ(stick[1], 0.0f);

  // A pointer inside the inner box ends the hold at once.
  const struct {
    f32 x, y, sx, sy;
  } cases[] = {{0.5f, 0.5f, 0, 0}, {0.15f, 0.5f, -0.3f, 0}, {0.85f, 0.0f, 0.3f, -0.6f},
               {0.7f, 0.3f, 0, 0}, {1.2f, 0.5f, 0, 0}};
  WiiController::ResetHoldTimer(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    const f32 p[2] = {c.x, c.y};
    WiiController::StepPointerStick(0, p, kFrame, stick);
    EXPECT_NEAR(stick[0], c.sx, 1e-6f);
    EXPECT_NEAR(stick[1], c.sy, 1e-6f);
  }
}

TEST_F(ControllerLayerTest, StickEdgesAndFactorsOutOfRangeAreClamped) {
  Started(0x501);
  AssertRecorder asserts;
  WiiController::SetPointerStickInfo(0, 0.0f, 0.7f);
  WiiController::SetPointerStickFactor(0, 0.05f, 2.0f, true);
  EXPECT_EQ(asserts.count(), 4u);
  const f32 p[2] = {0.005f, 0.75f};
  f32 stick[2];
  WiiController::StepPointerStick(0, p, kFrame, stick);
  ASSERT_TRUE(std::isfinite(stick[0]));
  EXPECT_NEAR(stick[0], (0.005f - 0.01f) / 0.01f * 0.2f, 1e-5f);  // edge 0.01, factor 0.1 stored twice
  EXPECT_NEAR(stick[1], (0.75f - 0.5f) / 0.5f * 2.0f, 1e-5f);    // edge 0.5, factor 1.0 stored twice
}

// Runs a pattern at 1/64 s steps; returns the motor's on time and the
// number of times it went off after being on.
struct RumbleRun {
  f32 onTime = 0.0f;
  int offs = 0;
  u32 finalState = 0;
};
RumbleRun Play(f32 d0, f32 d1, f32 d2, f32 d3, int steps) {
  WiiRumble r = {{d0, d1, d2, d3}, 1, 0.0f};
  RumbleRun run;
  bool motor = false;
  for (int i = 0; i < steps; ++i) {
    const s32 m = r.Step(1.0f / 64.0f);
    if (m == 0 && motor) ++run.offs;
    if (m >= 0) motor = m == 1;
    if (motor) run.onTime += 1.0f / 64.0f;
  }
  run.finalState = r.state;
  return run;
}

TEST_F(ControllerLayerTest, RumblePatterns) {
  // On for 0.3 s without a gap; with no final pause the pattern keeps
  // asking for the motor off and never idles.
  RumbleRun a = Play(0.1f, 0.0f, 0.2f, 0.0f, 64);
  EXPECT_NEAR(a.onTime, 0.3f, 1.0f / 64.0f);
  EXPECT_EQ(a.offs, 1);
  EXPECT_EQ(a.finalState, 4u);
  // On, off, on for 0.1 s each, then off and idle.
  RumbleRun b = Play(0.1f, 0.1f, 0.1f, 0.1f, 64);
  EXPECT_NEAR(b.onTime, 0.2f, 2.0f / 64.0f);
  EXPECT_EQ(b.offs, 2);
  EXPECT_EQ(b.finalState, 0u);
  WiiRumble idle = {{1, 1, 1, 1}, 0, 0.0f};
  EXPECT_EQ(idle.Step(0.1f), -1);
}

// Feeds one sample a frame and returns the frames whose word has bit.
std::vector<int> FramesWith(WiiGestureDetector& d, const std::vector<std::array<f32, 3>>& samples, u16 bit) {
  std::vector<int> frames;
  for (size_t i = 0; i < samples.size(); ++i) {
    const f32 s[1][3] = {{samples[i][0], samples[i][1], samples[i][2]}};
    if (d.Update(s, 1, true, true) & bit) frames.push_back(static_cast<int>(i));
  }
  return frames;
}

TEST_F(ControllerLayerTest, ShakeIsReportedOnFrames11To15) {
  WiiGestureDetector d;
  std::vector<std::array<f32, 3>> samples(30, {0.0f, -1.0f, 0.0f});
  samples[0] = {3.0f, -1.0f, 0.0f};  // a jerk along +x
  EXPECT_EQ(FramesWith(d, samples, WiiGestureDetector::SHAKE_LEFT), (std::vector<int>{11, 12, 13, 14, 15}));
  d.Reset();
  samples[0] = {0.0f, -1.0f, -3.0f};
  EXPECT_EQ(FramesWith(d, samples, WiiGestureDetector::SHAKE_BACKWARD), (std::vector<int>{11, 12, 13, 14, 15}));
  // Switched off: nothing.
  d.Reset();
  const f32 jerk[1][3] = {{3.0f, -1.0f, 0.0f}};
  EXPECT_EQ(d.Update(jerk, 1, false, true), 0);
}

TEST_F(ControllerLayerTest, TiltIsReportedFromFrame14UntilReleased) {
  WiiGestureDetector d;
  std::vector<std::array<f32, 3>> samples(20, {-0.8f, -0.6f, 0.0f});  // beyond 40 degrees
  for (int i = 0; i < 10; ++i) samples.push_back({-0.5f, -0.86f, 0.0f});  // between 20 and 40: held
  for (int i = 0; i < 5; ++i) samples.push_back({-0.2f, -0.98f, 0.0f});   // below 20: released
  std::vector<int> expected;
  for (int i = 14; i < 30; ++i) expected.push_back(i);
  EXPECT_EQ(FramesWith(d, samples, WiiGestureDetector::TILT_CCW_X), expected);

  // Rotation of a remote lying level: 0 on both axes; upside down folds past 90 degrees.
  f32 rot[3];
  d.Reset();
  d.Rotation(rot);
  EXPECT_NEAR(rot[0], -90.0f, 1e-3f);
  const f32 flat[1][3] = {{0.0f, 0.0f, -1.0f}};
  d.Update(flat, 1, false, false);
  d.Rotation(rot);
  EXPECT_NEAR(rot[0], 0.0f, 1e-3f);
  EXPECT_NEAR(rot[2], 0.0f, 1e-3f);
}

TEST_F(ControllerLayerTest, GestureParamsChangeTheReportDelay) {
  Started(0x501);
  u32 words[10];
  f32 p[10] = {4.0f, 0.6f, 0.98f, 1.0f, 0.9f, 0.34906587f, 0.69813174f, 0.0f, 2.0f, 13.0f};
  std::memcpy(words, p, sizeof(words));
  WiiGestureDetector d;
  d.SetParams(p, p);
  std::vector<std::array<f32, 3>> samples(12, {0.0f, -1.0f, 0.0f});
  samples[0] = {3.0f, -1.0f, 0.0f};
  EXPECT_EQ(FramesWith(d, samples, WiiGestureDetector::SHAKE_LEFT), (std::vector<int>{3, 4, 5, 6, 7}));
  WiiController::SetGestureParams(0, words, words, true);  // the same words through the layer
  WiiController::SetGestureParams(7, words, words, true);  // no such slot: ignored
}

// --- the pads over two remotes -------------------------------------------------

// Runs frames until done() holds or about three seconds pass.
template <typename F>
bool Frames(F done, int* count = nullptr) {
  for (int i = 0; i < 600; ++i) {
    Input::UpdateAll();
    if (done()) {
      if (count) *count = i;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST_F(ControllerLayerTest, PadsReadTwoRemotes) {
  KeyScope scope;
  PlugRemote(0);
  PlugRemote(1);
  // Remote 0 holds A and points right of the centre; remote 1 rests.
  const FakeRemote::IRPoint bar[4] = {{211, 511, 2}, {411, 511, 2}, {0, 0, 15}, {0, 0, 15}};
  hid.bus.SetSteadyReport(0, FakeRemote::WithIR(0x0800, FakeRemote::kLevel, bar), 2);
  hid.bus.SetSteadyReport(1, FakeRemote::WithAcc(0, FakeRemote::kLevel), 2);
  struct Screen {
    static void Size(s32 out[2]) {
      out[0] = 1000;
      out[1] = 800;
    }
  };
  static const ControllerLayerHooks kHooks = {&Screen::Size, nullptr};
  WiiController::SetHooks(&kHooks);  // the scope installs the host's hooks again
  Input::Init(0x400000 | 0x60800, 2);
  ASSERT_TRUE(WiiController::IsStarted());
  Input* pad0 = Input::Get(0);
  Input* pad1 = Input::Get(1);

  // Buttons, and the pointer gliding to its pixel.
  std::vector<s16> xs;
  ASSERT_TRUE(Frames([&] {
    if (pad0->current.buttons == 0x0800 && WiiController::GetReading(0)->pointerValid == 2) xs.push_back(pad0->current.x);
    return xs.size() >= 90;
  }));
  EXPECT_EQ(pad0->connection, static_cast<u32>(Input::CONNECTED));
  EXPECT_EQ(pad1->connection, static_cast<u32>(Input::CONNECTED));
  EXPECT_EQ(pad1->current.buttons, 0u);
  const s32 size[2] = {1000, 800};
  const f32 target = size[0] * (0.5f + 0.5f * WiiController::GetReading(0)->pos[0]);
  EXPECT_GT(target, size[0] * 0.75f);
  EXPECT_LT(xs.front(), target - 1.0f);  // smoothed, not jumping
  EXPECT_NEAR(xs.back(), target, 1.5f);
  for (size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i], xs[i - 1]);

  // A jerk along the remote's -x reads as a shake to the left.
  hid.bus.QueueReport(0, FakeRemote::WithIR(0x0800, {212, 512, 612}, bar));
  ASSERT_TRUE(Frames([&] { return pad0->current.gesture == WiiGestureDetector::SHAKE_LEFT; }));

  // A rumble request on the pad's state reaches the remote.
  hid.bus.ClearWrites(0);
  pad0->current.rumble = 1;
  ASSERT_TRUE(Frames([&] {
    for (const Bytes& w : hid.bus.Writes(0))
      if (w[0] == 0x11 && (w[1] & 0x01)) return true;
    return false;
  }));

  // Pulled: pad 0 goes back to the keyboard.
  hid.bus.Unplug(0);
  scope.keys.Press('Z');
  ASSERT_TRUE(Frames([&] { return pad0->current.buttons == Input::BUTTON_A; }));
  ASSERT_TRUE(Frames([&] { return pad0->connection == static_cast<u32>(Input::NO_REMOTE); }));
  EXPECT_EQ(pad1->connection, static_cast<u32>(Input::CONNECTED));
  Input::Shutdown();
  EXPECT_FALSE(WiiController::IsStarted());
}

}  // namespace

namespace {

std::vector<std::string> g_lines;
void RecordLine(s32, s32, const char* text) { g_lines.push_back(text); }

TEST_F(ControllerLayerTest, DebugBlockPerSlot) {
  static const ControllerLayerHooks kHooks = {nullptr, &RecordLine};
  WiiController::SetHooks(&kHooks);
  g_lines.clear();
  Started(0x501, 2);
  WiiController::ConnectCallback(1, 0);
  WiiController::Update(kFrame);
  WiiController::PrintInfo();
  WiiController::SetHooks(nullptr);
  ASSERT_GE(g_lines.size(), 4u);
  EXPECT_EQ(g_lines[0], "WiiMote [0] not connected");
  EXPECT_EQ(g_lines[1], "WiiMote [1] connected");
  EXPECT_EQ(g_lines[2], "Mode WPAD_FMT_CORE");
  EXPECT_EQ(g_lines[3].rfind("Acc:[", 0), 0u);
  RunProgramStartup();
}

}  // namespace

namespace {

TEST_F(ControllerLayerTest, ANunchukPluggedBeforeTheConnectionIsSeen) {
  PlugRemote(0);
  hid.bus.SetExtension(0, true);
  hid.bus.SetRegisters(0, 0x04A400FA, FakeRemote::ExtensionId(0));
  // Reports keep coming: a poll thread that reads before it sees the stop
  // must not take a silent remote for a lost one.
  hid.bus.SetSteadyReport(0, FakeRemote::WithAcc(0, FakeRemote::kLevel), 2);
  WiiController::Start(0x102, 1);  // a Nunchuk wanted
  WiiController::StartPolling();
  WiiController::StopPolling();  // the connection is made before the thread runs
  WiiController::Update(kFrame);
  EXPECT_EQ(WiiController::GetConnection(0), 0);
  EXPECT_EQ(WiiController::GetExtensionType(0), WiiController::EXT_NUNCHUK);
  EXPECT_TRUE(WiiController::HasNunchuk(0));
}

}  // namespace

namespace {

// --- pointer areas, calibration corners, the debug views ------------------------

TEST_F(ControllerLayerTest, PointerAreasFollowTheLayout) {
  Started(0x501, 4);
  const struct {
    u32 layout, slot;
    f32 area[6];
  } cases[] = {
      {0, 3, {0, 0, 1, 1, 0.5f, 0.5f}},
      {1, 0, {0, 0, 1, 0.5f, 0.5f, 0.25f}},         {1, 1, {0, 0.5f, 1, 1, 0.5f, 0.75f}},
      {1, 2, {0, 0, 1, 1, 0.5f, 0.5f}},
      {2, 0, {0, 0, 0.5f, 1, 0.25f, 0.5f}},         {2, 1, {0.5f, 0, 1, 1, 0.75f, 0.5f}},
      {3, 1, {0.5f, 0, 1, 0.5f, 0.75f, 0.25f}},     {3, 2, {0.25f, 0.5f, 0.75f, 1, 0.5f, 0.75f}},
      {3, 3, {0, 0, 1, 1, 0.5f, 0.5f}},
      {4, 2, {0, 0.5f, 0.5f, 1, 0.25f, 0.75f}},     {4, 3, {0.5f, 0.5f, 1, 1, 0.75f, 0.75f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "layout " << c.layout << " slot " << c.slot);
    ASSERT_TRUE(WiiController::SetPointerLayout(c.layout));
    f32 area[6];
    WiiController::GetPointerArea(c.slot, area);
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(area[i], c.area[i]) << i;
  }
  LogRecorder log;
  EXPECT_FALSE(WiiController::SetPointerLayout(5));
  EXPECT_TRUE(log.Contains("pointer layout 5", 'E'));
  EXPECT_EQ(WiiController::GetPointerLayout(), 4u);

  // The pointer stick's band lies inside the slot's area: slot 1 of layout
  // 2 is the right half, its inner box starts at 0.8.
  ASSERT_TRUE(WiiController::SetPointerLayout(2));
  WiiController::SetPointerStickInfo(1, 0.3f, 0.3f);  // ends the hold
  const f32 p[2] = {0.65f, 0.5f};
  f32 stick[2];
  WiiController::StepPointerStick(1, p, kFrame, stick);
  EXPECT_NEAR(stick[0], (0.65f - 0.8f) / 0.3f * 0.6f, 1e-5f);
  const f32 outside[2] = {0.4f, 0.5f};  // left of the area
  WiiController::StepPointerStick(1, outside, kFrame, stick);
  EXPECT_EQ(stick[0], 0.0f);
}

TEST_F(ControllerLayerTest, CalibrationCornersAreTakenInPointerUnitsAndOrdered) {
  // The sensor bar seen at two places: the pointer at raw x a, then b.
  const FakeRemote::IRPoint barA[4] = {{211, 511, 2}, {411, 511, 2}, {0, 0, 15}, {0, 0, 15}};
  const FakeRemote::IRPoint barB[4] = {{611, 511, 2}, {811, 511, 2}, {0, 0, 15}, {0, 0, 15}};
  PlugRemote(0);
  // The remote reports all the time, as a real one in a reporting mode does:
  // the poll thread may read once between its start and its stop, and a
  // read that meets a silent bus is a lost remote, reopened only after four
  // seconds of frames.
  hid.bus.SetSteadyReport(0, FakeRemote::WithIR(0, FakeRemote::kLevel, barA), 2);
  Started(0x101);  // a bare remote with its pointer
  WiiController::StopPolling();  // the remote is polled here, frame by frame
  struct FrameTimeScope {
    f32 saved = RTimer::frameTime;
    ~FrameTimeScope() { RTimer::frameTime = saved; }
  } frameTimeScope;
  RTimer::frameTime = kFrame;
  auto frames = [&](const FakeRemote::IRPoint* bar, int n) {
    for (int i = 0; i < n; ++i) {
      hid.bus.QueueReport(0, FakeRemote::WithIR(0, FakeRemote::kLevel, bar));
      RWiiMote::Get(0)->Poll();
      WiiController::Update(kFrame);
    }
  };
  frames(barA, 60);
  ASSERT_EQ(WiiController::GetReading(0)->pointerValid, 2);
  const f32 a = WiiController::GetReading(0)->pos[0] * 0.5f + 0.5f;
  WiiPadData block = WiiController::GetPadData(0);
  block.SetCorner(1);  // the upper corner first
  frames(barB, 60);
  const f32 b = WiiController::GetReading(0)->pos[0] * 0.5f + 0.5f;
  ASSERT_GT(std::fabs(a - b), 0.2f);
  block.SetCorner(0);
  f32 corners[4];
  block.GetCorners(corners);
  // Ordered per axis, in the 0..1 units of the raw pointer (not pixels).
  EXPECT_NEAR(corners[0], std::min(a, b), 1e-3f);
  EXPECT_NEAR(corners[2], std::max(a, b), 1e-3f);
  EXPECT_LE(corners[1], corners[3]);
  // The pointer at one corner now maps to that edge of the screen.
  frames(barB, 200);
  const f32 edge = b < a ? 0.0f : 640.0f;
  EXPECT_NEAR(WiiController::GetStatus(0)->pointer[0], edge, 2.0f);
  block.ResetCorners();
  block.GetCorners(corners);
  EXPECT_EQ(std::vector<f32>(corners, corners + 4), (std::vector<f32>{0, 0, 1, 1}));
  EXPECT_EQ(block.GetConnectionCode(), 0);
  EXPECT_EQ(hid.bus.OpenCount(0), 1u);  // never lost on the way
}

std::vector<std::string> g_info;
void RecordInfo(s32, s32, const char* text) { g_info.push_back(text); }

TEST_F(ControllerLayerTest, GestureGraphsShowWhileTheDebugDisplayIsOn) {
  static const ControllerLayerHooks kHooks = {nullptr, &RecordInfo};
  WiiController::SetHooks(&kHooks);
  const s32 before = GetSamplerList().Count();
  Started(0x501);
  WiiController::ConnectCallback(0, 0);
  WiiController::Update(kFrame);
  WiiController::PrintInfo();
  EXPECT_EQ(GetSamplerList().Count(), before);  // none until asked for

  WiiController::SetGestureDebug(true);
  for (int i = 0; i < 70; ++i) {
    WiiController::Update(kFrame);
    WiiController::PrintInfo();
  }
  ASSERT_EQ(GetSamplerList().Count(), before + 6);
  const char* const labels[6] = {"rot x", "rot y", "rot z", "gX", "gY", "gZ"};
  for (s32 i = 0; i < 6; ++i) {
    const Sampler& graph = GetSamplerList()[before + i]->data;
    EXPECT_STREQ(graph.label, labels[i]);
    EXPECT_EQ(graph.visible, 1);
    EXPECT_EQ(graph.samples.count, 60);  // the last 60 frames
  }
  WiiController::SetGestureDebug(false);
  WiiController::PrintInfo();
  EXPECT_EQ(GetSamplerList()[before]->data.visible, 0);
  // The slot's own line closes its block; it names the slot, connected or not.
  ASSERT_FALSE(g_info.empty());
  EXPECT_EQ(g_info.back(), "WiiMote [0] not connected");
  g_info.clear();
  RWiiMote::Get(2)->PrintInfo();
  EXPECT_EQ(g_info, (std::vector<std::string>{"WiiMote [2] not connected"}));
  WiiController::Shutdown();
  EXPECT_EQ(GetSamplerList().Count(), before);
  RunProgramStartup();  // the program's own hooks back
}

TEST_F(ControllerLayerTest, AccessorsOfTheLayer) {
  Started(0x501);
  WiiController::Update(0.02f);
  EXPECT_FLOAT_EQ(WiiController::GetInvFrameTime(), 50.0f);
  WiiController::Update(0.0f);
  EXPECT_EQ(WiiController::GetInvFrameTime(), 0.0f);
  KPADReading r = {};
  r.pressed = 0x0800;
  EXPECT_FALSE(WiiController::IsPressed(r));
  WiiController::SetPressMask(0x0800);
  EXPECT_TRUE(WiiController::IsPressed(r));
  // A press of the toggle buttons switches the gesture display.
  WiiController::SetDebugToggleMask(0x1000);
  EXPECT_FALSE(WiiController::IsGestureDebug());
  WiiController::SetGestureDebug(true);
  EXPECT_TRUE(WiiController::IsGestureDebug());
  WiiController::Shutdown();
  EXPECT_FALSE(WiiController::IsGestureDebug());
  r.pressed = 0x10;
  EXPECT_TRUE(WiiController::IsPressed(r));  // the start's mask again
}

}  // namespace
