// What moves by itself in the game's own levels (build/fixtures/gameroot,
// the content's levels and templates), run as the host runs them: the
// garden's butterfly flying round its path, the romper room's
// jack-in-the-box popping out over its loop, and the credits' shots: a
// camera sequence of two timelines handing over, then the camera that
// travels its path, which the game comes back to when the sequence ends or
// is skipped.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/device/Input.h"
#include "engine/device/Touch.h"
#include "engine/render/RScene.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/RenderState.h"
#include "engine/render/View.h"
#include "engine/scene/Camera.h"
#include "engine/scene/CameraAIs.h"
#include "engine/scene/Entity.h"
#include "engine/scene/REventTable.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/Spline.h"
#include "game/model/GameState.h"
#include "host/ViewFrame.h"
#include "tests/game/GameStateFixture.h"
#include "tests/scene/GameInfoTestKit.h"
#include "tests/support/Recorders.h"

namespace {

constexpr s32 kW = 160, kH = 120;
constexpr f32 kDt = 1.0f / 60.0f;

// The pad's Start held while set.
bool g_pressStart = false;

// Pad 0 as the game reads it: Start while g_pressStart, nothing else.
void ReadPad(Input* pad) { pad->readTarget->buttons = g_pressStart ? Input::BUTTON_START : 0u; }

void StepHook(QGLViewBase*, void*) {
  if (GameInfo* game = GameInfo::Get()) game->Update();
  if (ProcessSlot* slot = Process_GetSlot(0)) {
    slot->Update();
    slot->Draw();
  }
}

class MovingScenery : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(window.MakeCurrent());
    RTouch::Init();
    savedGameTime_ = RTimer::gameTime;
    savedFrameTime_ = RTimer::frameTime;
    savedRandom_ = GetRandom().State();
    GetRandom().Seed(20261214);
    view.reset(new ViewFrame(0));
    view->SetClientSize(kW, kH);
    view->SetLogicalSize(kW, kH);
    view->SetHooks(nullptr, StepHook, nullptr);
    game.reset(new gamestate_test::GameScope({"-phase", "1", "-lang", "en"}));
    G().Baby().SetPhase(1);
    Input::SetReadCallback(Input::Get(0), ReadPad);
  }
  void TearDown() override {
    g_pressStart = false;
    Input::SetReadCallback(Input::Get(0), nullptr);
    view.reset();
    if (game) G().UnloadLevel();
    game.reset();
    Process_GetSlot(0)->Init(0);
    RTouch::Init();
    RTimer::gameTime = savedGameTime_;
    RTimer::frameTime = savedFrameTime_;
    GetRandom().Seed(savedRandom_);
  }
  GameState& G() { return **game; }

  void Frame() {
    RTimer::frameTime = kDt;
    RTimer::gameTime += kDt;
    Input::UpdateAll();  // the host reads the devices before the frame
    Process_UpdateFaders(kDt);
    view->Frame();
  }
  void Frames(s32 n) {
    for (s32 i = 0; i < n; ++i) Frame();
  }
  // Into the level as the game goes there, until its slot runs it.
  void Enter(const char* level) {
    ASSERT_EQ(1, Go2Level(level, PROCESS_SELECT_CURRENT, 0, 0.1367f));
    for (s32 i = 0; i < 120 && !Process_IsIdle(); ++i) Frame();
    ASSERT_TRUE(Process_IsIdle());
    LevelData* data = Process_GetLevelData(0);
    ASSERT_NE(nullptr, data);
    ASSERT_STREQ(level, data->GetLevelName().GetName());
  }
  Actor* ByTemplate(const char* name) {
    NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
    for (Actor* a = pool ? pool->GetFirstActor() : nullptr; a; a = NodePool::GetNextActor(a)) {
      const NodeEvent* t = a->GetTemplate();
      if (t && t->HasName() && t->name.name == name) return a;
    }
    return nullptr;
  }
  Actor* ById(u32 id) {
    NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
    return pool ? pool->FindById(id) : nullptr;
  }
  static u8 State(const Actor* a) { return a && a->GetBehavior() ? a->GetBehavior()->GetCurrent() : 0xFF; }
  struct Point {
    f32 x, y, z;
    f32 To(const Point& o) const { return std::sqrt((x - o.x) * (x - o.x) + (y - o.y) * (y - o.y) + (z - o.z) * (z - o.z)); }
  };
  static Point WorldOf(const Actor* a) {
    const f32* t = a->GetTransform().world.t;
    return Point{t[0], t[1], t[2]};
  }
  // The view stands where the camera stands.
  static void ExpectViewAt(const Actor* camera) {
    const f32* v = BlueRoses::GetCamera().GetPosition();
    const f32* c = camera->GetTransform().world.t;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[i], v[i], 3.0f) << i;  // a frame behind at most
  }

  GlWindow window{kW, kH};
  gametest::Screens screens;
  std::unique_ptr<ViewFrame> view;
  std::unique_ptr<gamestate_test::GameScope> game;

 private:
  f32 savedGameTime_ = 0.0f, savedFrameTime_ = 0.0f;
  u32 savedRandom_ = 0;
};

// The credits' cameras (content/root/levels/Menu_Credits.txt): two shots of
// a sequence, then the camera on its path.
constexpr u32 kFirstShot = 5, kSecondShot = 6, kRoaming = 7;

}  // namespace

// The butterfly flies round the baby on its path (1.2 km/h, 85 units a
// second, as path following counts them): every frame the same step, never
// off the loop behind the baby, round all of it and on again without a
// stop.
TEST_F(MovingScenery, GardenButterflyFliesRoundItsPath) {
  LogRecorder log;
  Enter("Room_Garden");
  Actor* butterfly = ByTemplate("garden_butterfly");
  ASSERT_NE(nullptr, butterfly);
  ASSERT_NE(nullptr, butterfly->GetParent());
  ASSERT_EQ(CLASS_SPLINE, butterfly->GetParent()->GetClassId());
  const Spline* path = static_cast<const Spline*>(butterfly->GetParent());
  EXPECT_EQ(4, path->GetBuiltSegmentCount());
  const f32 lap = path->GetLength();
  EXPECT_GT(lap, 400.0f);
  EXPECT_LT(lap, 600.0f);
  bool right = false, left = false, back = false, front = false;
  const f32 kStep = 1.2f * 71.111115f * kDt;
  Point last = WorldOf(butterfly);
  const s32 frames = static_cast<s32>(2.5f * lap / 85.3f * 60.0f);  // two laps and a half
  for (s32 f = 0; f < frames; ++f) {
    Frame();
    ASSERT_EQ(1, State(butterfly)) << f;  // AI_FOLLOW_LOOP, for good
    const Point p = WorldOf(butterfly);
    const f32 step = p.To(last);
    // 1.2 km/h a frame, measured along the curve: the straight step is
    // shorter by far less than the allowance, also where the loop turns
    // tightest, at its points and round the end of each lap.
    ASSERT_NEAR(step, kStep, 0.01f) << f;
    ASSERT_LE(std::fabs(p.x), 97.0f) << f;
    ASSERT_GE(p.z, 13.0f) << f;  // behind the baby
    ASSERT_LE(p.z, 77.0f) << f;  // before the wall
    ASSERT_GE(p.y, 18.0f) << f;  // above the baby's head
    ASSERT_LE(p.y, 46.0f) << f;
    right |= p.x > 80.0f;
    left |= p.x < -80.0f;
    back |= p.z > 70.0f;
    front |= p.z < 20.0f;
    last = p;
  }
  EXPECT_TRUE(right && left && back && front);
  for (const LogRecord& r : log.records()) EXPECT_NE('E', r.severity) << r.text;
}

// The jack-in-the-box rocks on its loop and, when a loop has played, pops
// out in about four tries out of ten: the lid opens, the jester springs up
// out of the box, and both come back to rest for the loop after.
TEST_F(MovingScenery, RomperJackPopsOutOverItsLoop) {
  LogRecorder log;
  Enter("Room_Romper");
  Actor* jack = ByTemplate("room_jack");
  ASSERT_NE(nullptr, jack);
  ASSERT_TRUE(jack->IsEntity());
  Entity* e = static_cast<Entity*>(jack);
  ASSERT_EQ(e->GetAnimIndex("jack_loop"), e->GetAnimIndex(nullptr));
  RScene* scene = jack->GetScene();
  ASSERT_NE(nullptr, scene);
  ASSERT_EQ(3u, scene->nodeCount);
  const RPivot& lid = scene->nodes[1];
  const RPivot& jester = scene->nodes[2];
  s32 pops = 0;
  f32 highest = 0.0f, widest = 0.0f;  // the jester's height, the lid's opening (radians)
  s32 previous = e->GetAnimIndex(nullptr);
  for (s32 f = 0; f < 60 * 90; ++f) {
    Frame();
    const s32 now = e->GetAnimIndex(nullptr);
    if (previous == 0 && now == 1) ++pops;
    if (now == 1) {
      highest = std::max(highest, jester.transform.position.y);
      widest = std::max(widest, 2.0f * std::acos(std::min(1.0f, std::fabs(lid.transform.rotation.w))));
    }
    if (previous == 1 && now == 0) {
      // Back to the loop: the jester goes down into the box again.
      for (s32 k = 0; k < 40; ++k) Frame();
      EXPECT_NEAR(6.0f, jester.transform.position.y, 0.5f);
      EXPECT_GT(lid.transform.rotation.w, 0.99f);
      f += 40;
    }
    previous = e->GetAnimIndex(nullptr);
  }
  // Each pop resolves its animation (in the room's id group, not the baby
  // set's loaded after it).
  for (const LogRecord& r : log.records()) EXPECT_NE('E', r.severity) << r.text;
  EXPECT_GE(highest, 22.0f);  // out of the 16-high box
  EXPECT_GE(widest, 1.5f);
  // A loop of 1.5 s, a pop of 2 s, four loop ends in ten popping: in 90 s
  // some twenty pops, never one after every loop (60) nor none.
  EXPECT_GE(pops, 8);
  EXPECT_LE(pops, 35);
}

// The credits' sequence: the first shot runs its timeline (4 s) with the
// sounds' roll-off off, hands over to the second, which ends the sequence;
// the game comes back to its first active camera, which travels its path to
// and fro, and the ended shots stay asleep (the sequence ends once).
TEST_F(MovingScenery, CreditsShotsHandOverThenTheCameraTravelsItsPath) {
  LogRecorder log;
  Enter("Menu_Credits");
  Actor* first = ById(kFirstShot);
  Actor* second = ById(kSecondShot);
  Actor* roaming = ById(kRoaming);
  ASSERT_TRUE(first && second && roaming);
  Frame();
  EXPECT_TRUE(first->IsActive());
  EXPECT_FALSE(second->IsActive());
  EXPECT_EQ(1, State(first));  // CameraAI_Sequence_RUN
  EXPECT_EQ(0, GameInfo_GetSoundRollOff());
  EXPECT_EQ(0u, BlueRoses::GetFlags() & CAMERA_SEQUENCE_RENDER_FLAG);
  const f32 startY = WorldOf(first).y;
  Frames(120);  // half the shot: the camera comes down, the view with it
  EXPECT_LT(WorldOf(first).y, startY - 30.0f);
  ExpectViewAt(first);
  s32 frames = 121;
  while (first->IsActive() && frames < 400) {
    Frame();
    ++frames;
  }
  EXPECT_NEAR(240, frames, 6);
  ASSERT_TRUE(second->IsActive());
  EXPECT_EQ(second, G().GetCamera());
  Frames(60);
  ExpectViewAt(second);
  while (second->IsActive() && frames < 800) {
    Frame();
    ++frames;
  }
  ASSERT_FALSE(second->IsActive());
  EXPECT_EQ(1, GameInfo_GetSoundRollOff());
  EXPECT_NE(0u, BlueRoses::GetFlags() & CAMERA_SEQUENCE_RENDER_FLAG);
  EXPECT_EQ(100, G().GetByte());
  const size_t musicCalls = screens.music.played.size();
  Frame();
  EXPECT_EQ(roaming, G().GetCamera());
  const Camera* cam = static_cast<const Camera*>(roaming);
  ASSERT_NE(nullptr, cam->GetPathFollow());
  // To and fro along the garden: 280 units at 30 a second, half a unit a
  // frame along the path (the straight step shorter only where the path
  // turns back on itself at its ends), never a jump.
  f32 lowest = 1e9f, highest = -1e9f;
  s32 shortSteps = 0;
  Point last = WorldOf(roaming);
  for (s32 f = 0; f < 60 * 10; ++f) {
    Frame();
    ASSERT_FALSE(first->IsActive()) << f;
    ASSERT_FALSE(second->IsActive()) << f;
    const Point p = WorldOf(roaming);
    const f32 step = p.To(last);
    ASSERT_LE(step, 0.505f) << f;
    if (step < 0.49f) ++shortSteps;
    last = p;
    lowest = std::min(lowest, p.x);
    highest = std::max(highest, p.x);
  }
  EXPECT_LE(shortSteps, 6);
  EXPECT_LT(lowest, -60.0f);
  EXPECT_GT(highest, 60.0f);
  ExpectViewAt(roaming);
  EXPECT_EQ(1, State(roaming));  // CameraAI_FollowPath_INIT: it is the game's camera
  EXPECT_EQ(musicCalls, screens.music.played.size());  // the level's music started once at the end
  for (const LogRecord& r : log.records()) EXPECT_NE('E', r.severity) << r.text;
}

// A press of Start in the first shot skips both: the game's camera is the
// travelling one at once, with the roll-off back on. (A skips them too, and
// takes the player back to the title with the credits' button.)
TEST_F(MovingScenery, CreditsSkippedWithStartGoStraightToTheTravellingCamera) {
  Enter("Menu_Credits");
  Actor* first = ById(kFirstShot);
  Actor* second = ById(kSecondShot);
  Actor* roaming = ById(kRoaming);
  ASSERT_TRUE(first && second && roaming);
  Frames(60);
  ASSERT_TRUE(first->IsActive());
  g_pressStart = true;
  Frame();
  g_pressStart = false;
  EXPECT_FALSE(first->IsActive());
  Frames(30);
  EXPECT_STREQ("Menu_Credits", Process_GetLevelData(0)->GetLevelName().GetName());
  EXPECT_FALSE(first->IsActive());
  EXPECT_FALSE(second->IsActive());
  EXPECT_EQ(roaming, G().GetCamera());
  EXPECT_EQ(1, GameInfo_GetSoundRollOff());
  const f32 x = WorldOf(roaming).x;
  Frames(60);
  EXPECT_GT(WorldOf(roaming).x, x + 20.0f);  // on its way along the path
}

// Credits left in the middle of their first shot (the player goes back to
// the title): the sequence never runs its end, and the next level still has
// the sounds' roll-off and the glow flag back.
TEST_F(MovingScenery, CreditsLeftInTheirFirstShotLeaveRollOffAndGlowOn) {
  Enter("Menu_Credits");
  Frames(30);
  ASSERT_TRUE(ById(kFirstShot) && ById(kFirstShot)->IsActive());
  ASSERT_EQ(0, GameInfo_GetSoundRollOff());
  ASSERT_EQ(0u, BlueRoses::GetFlags() & CAMERA_SEQUENCE_RENDER_FLAG);
  Enter("Menu_Title");
  EXPECT_EQ(1, GameInfo_GetSoundRollOff());
  EXPECT_NE(0u, BlueRoses::GetFlags() & CAMERA_SEQUENCE_RENDER_FLAG);
}
