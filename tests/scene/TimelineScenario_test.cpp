// A level made by our tools runs for 600 frames: rdbc compiles the level,
// scenec writes the entity's scene and ranc its two scene animations. One
// entity follows a spline (speed, acceleration and play-effect infos)
// through a registered test behaviour using RPathFollow and cross-fades from
// one animation to the other; another moves by its position keys, plays a
// sample and music, and deletes itself with action 5.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/RDb.h"
#include "engine/core/RTimer.h"
#include "engine/render/RScene.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/Entity.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/REventTable.h"
#include "engine/scene/RPathFollow.h"
#include "engine/scene/Spline.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/scene/TimelineTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"
#include "tests/support/ToolRun.h"

using namespace timelinetest;

namespace {

constexpr int kFrames = 600;
constexpr int kSwitchFrame = 200;

// What the behaviours saw, frame by frame.
struct Record {
  int frame = 0;
  std::map<int, RVector> walker;  // the follower's world position by frame
  std::map<int, RQuat> bone;      // the follower's scene node 0 rotation by frame
  std::map<int, bool> changing;   // IsAnimChanging by frame
  int effectRestartFrame = -1;
  f32 walkerXAtRestart = 0.0f;
};
Record* g_rec = nullptr;

struct Follower : BehaviorData {
  RPathFollow pf;
  FollowParams params;
  bool started = false;
  void Step(void* owner) {
    Entity* e = static_cast<Entity*>(owner);
    if (!started) {
      started = true;
      Spline* path = dynamic_cast<Spline*>(e->GetPool()->FindFirstByClass(CLASS_SPLINE));
      ASSERT_NE(path, nullptr);
      pf.Init(&e->GetTransform(), &params);
      pf.SetPath(path);
      pf.GoToVertex(0, true);
      e->AttachAnim(0, 0.0f);
    }
    if (g_rec->frame == kSwitchFrame) e->AttachAnim(1, 0.5f);
    pf.Update(nullptr);
    g_rec->changing[g_rec->frame] = e->IsAnimChanging() != 0;
  }
};

struct Fx : BehaviorData {};

const BehaviorTransition kStay[] = {{nullptr, -1.0f, -1}};

CBehavior* MakeFollower() {
  static const BehaviorState states[1] = {{AsHandler(&Follower::Step), kStay, 1, "TEST_FOLLOW"}};
  return new CBehavior(states, 1, new Follower);
}

CBehavior* MakeFx() {
  static const BehaviorState states[2] = {{nullptr, kStay, 1, "PARTICLES_IDLE"}, {nullptr, kStay, 1, "PARTICLES_RESTART"}};
  return new CBehavior(states, 2, new Fx);
}

// Ten vertices along x, 1000 apart: three segments with ends at 0, 3000,
// 6000 and 9000. Vertex 0 sets the speed, vertex 3 the acceleration, vertex
// 6 restarts the effect of id 9.
std::string SplineSection() {
  std::string s = "[Spline_0]\nid _id = 5\ns32 \"Vtx Num\" = 10\n";
  for (int i = 0; i < 10; ++i)
    s += "vec3 \"Vtx " + std::to_string(i) + " Pos\" = " + std::to_string(1000 * i) + " 0 0\n";
  s += "u16b \"Vtx 0 Info Type\" = 0\ndistance \"Vtx 0 Info Speed\" = 600\n";
  s += "u16b \"Vtx 3 Info Type\" = 2\nint \"Vtx 3 Info Ace\" = 2\n";
  s += "u16b \"Vtx 6 Info Type\" = 4\nu16 \"Vtx 6 Info PlayEffect\" = 9\n";
  for (int i = 1; i < 10; ++i)
    if (i != 3 && i != 6) s += "u16b \"Vtx " + std::to_string(i) + " Info Type\" = 3\n";
  return s;
}

const char kLevel[] =
    "[LEVEL]\n"
    "int N_Entity = 2\n"
    "int N_Effect = 1\n"
    "int N_Spline = 1\n"
    // The follower: two animations, each chaining a scene animation.
    "[Entity_0]\n"
    "id _id = 1\n"
    "name id = walker\n"
    "name bhv = AI_TestFollow\n"
    "u8 AnimNum = 2\n"
    "name AnimName_0 = idle\n"
    "name AnimName_1 = walk\n"
    "[Timeline_1_0]\ns32 eventNum = 1\nname anim = idle\n"
    "[evt_1_0_0]\nint eventType = 5\ns32 keyNum = 1\nid dst = 1\nu16 key_0_cmd = 1\nname key_0_name = sway\n"
    "[Timeline_1_1]\ns32 eventNum = 1\nname anim = walk\n"
    "[evt_1_1_0]\nint eventType = 5\ns32 keyNum = 1\nid dst = 1\nu16 key_0_cmd = 1\nname key_0_name = stride\n"
    "u16 key_0_blendTime = 500\n"
    // The prop: position keys, sound keys and an action that deletes it.
    "[Entity_1]\n"
    "id _id = 2\n"
    "[Timeline_2]\ns32 eventNum = 3\n"
    "[evt_2_0]\nint eventType = 0\ns32 keyNum = 2\nid dst = 2\nu16b time_1 = 120\n29 key_1_Pos = 240 0 0\n"
    "[evt_2_1]\nint eventType = 3\ns32 keyNum = 3\nid dst = 2\n"
    "name key_0_SoundID = beep\nu16 key_0_SoundCmd = 0\n"
    "u16b time_1 = 60\nname key_1_SoundID = theme\nu16 key_1_SoundCmd = 4\n"
    "u16b time_2 = 90\nu16 key_2_SoundCmd = 5\n"
    "[evt_2_2]\nint eventType = 6\ns32 keyNum = 1\nid dst = 2\nu16b time_0 = 300\nu16 key_0_ActionCmd = 5\n"
    "[Effect_0]\n"
    "id _id = 9\n"
    "name bhv = AI_TestFx\n";

TEST(TimelineScenario, SixHundredFramesOfPathsAnimationsSoundsAndActions) {
  TempDir dir;
  dir.MakeDir("objects");
  dir.WriteText("level.txt", std::string(kLevel) + SplineSection());
  dir.WriteText("walker.txt", NodeScene(2));
  dir.WriteText("sway.txt", "track rot 0\n0 0 0 0 1\n30 0 0 0.25881905 0.96592583\n60 0 0 0 1\n");
  dir.WriteText("stride.txt", "track rot 0\n0 0 0.70710678 0 0.70710678\n60 0 0.70710678 0 0.70710678\n"
                              "track pos 1\n0 0 0 0\n60 0 32 0\n");
  const auto q = [&](const std::string& f) { return "'" + dir.At(f) + "'"; };
  ASSERT_EQ(RunTool("rdbc --rev 20 -o " + q("level.bin") + " " + q("level.txt")).code, 0);
  ASSERT_EQ(RunTool("scenec -o " + q("objects/walker.r") + " " + q("walker.txt")).code, 0);
  ASSERT_EQ(RunTool("ranc -o " + q("objects/sway.ran") + " " + q("sway.txt")).code, 0);
  ASSERT_EQ(RunTool("ranc -o " + q("objects/stride.ran") + " " + q("stride.txt")).code, 0);

  DataRootScope root(dir.path);
  scenetest::CleanRegistry registry;
  RegisterAI(MakeFollower, Hash("AI_TestFollow"), CLASS_ENTITY);
  RegisterAI(MakeFx, Hash("AI_TestFx"), CLASS_EFFECT);
  SoundRecorder sounds;
  AssertRecorder asserts;
  Record rec;
  g_rec = &rec;
  scenetest::FrameTime ft(1.0f / 60.0f);
  {
    scenetest::CurrentPool cp;
    RDb store;
    const std::vector<u8> image = dir.Read("level.bin");
    ASSERT_TRUE(store.LoadFromMemory(image.data(), static_cast<u32>(image.size()), "level.bin"));
    ASSERT_TRUE(cp.pool.Load(store, "level.bin"));
    Entity* walker = dynamic_cast<Entity*>(cp.pool.FindById(1));
    Actor* prop = cp.pool.FindById(2);
    Actor* effect = cp.pool.FindById(9);
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(walker->GetScene(), nullptr);
    ASSERT_NE(prop, nullptr);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(walker->GetTableCount(), 2);
    effect->EnableBehavior(false, false);
    RPivot& bone = walker->GetScene()->nodes[0];

    std::vector<f32> propX;
    for (rec.frame = 0; rec.frame < kFrames; ++rec.frame) {
      cp.pool.Update();
      rec.walker[rec.frame] = walker->GetTransform().transform.position;
      rec.bone[rec.frame] = bone.transform.rotation;
      if (rec.effectRestartFrame < 0 && effect->GetBehavior()->IsRunning()) {
        rec.effectRestartFrame = rec.frame;
        rec.walkerXAtRestart = walker->GetTransform().transform.position.x;
      }
      if (cp.pool.FindById(2) == prop) propX.push_back(prop->GetTransform().transform.position.x);
    }

    // The follower stays on the line, moving at 600 units/s until vertex 3
    // (x 3000), then faster.
    for (const int f : {0, 60, 120, 240, 599}) {
      EXPECT_NEAR(rec.walker[f].y, 0.0f, 0.5f) << f;
      EXPECT_NEAR(rec.walker[f].z, 0.0f, 0.5f) << f;
    }
    EXPECT_NEAR(rec.walker[59].x, 600.0f, 12.0f);
    EXPECT_NEAR(rec.walker[239].x, 2400.0f, 12.0f);
    const f32 before = rec.walker[250].x - rec.walker[249].x;
    const f32 after = rec.walker[360].x - rec.walker[359].x;
    EXPECT_NEAR(before, 10.0f, 0.5f);
    EXPECT_GT(after, before + 5.0f);
    // Forward along the path up to its end (x 9000); then the follower heads
    // back to the first vertex.
    int end = 1;
    while (end < kFrames && rec.walker[end].x >= rec.walker[end - 1].x) ++end;
    EXPECT_GT(end, 400);
    EXPECT_NEAR(rec.walker[end - 1].x, 9000.0f, 300.0f);

    // The effect restarted once the follower reached vertex 6.
    ASSERT_GE(rec.effectRestartFrame, 0);
    EXPECT_NEAR(rec.walkerXAtRestart, 6000.0f, 300.0f);
    EXPECT_EQ(effect->GetBehavior()->GetCurrent(), 1);

    // Animations: "idle" chains "sway" (node 0 swings about z); from frame
    // 200 a half-second fade leads to "walk", which chains "stride" (node 0
    // turned a quarter round about y).
    EXPECT_FALSE(rec.changing[kSwitchFrame - 1]);
    EXPECT_NEAR(rec.bone[15].z, 0.13052619f, 0.01f);  // halfway to the 30° key
    EXPECT_NEAR(rec.bone[15].y, 0.0f, 1e-4f);
    EXPECT_TRUE(rec.changing[kSwitchFrame + 10]);
    const RQuat mid = rec.bone[kSwitchFrame + 15];
    EXPECT_GT(mid.y, 0.05f);
    EXPECT_LT(mid.y, 0.65f);
    EXPECT_FALSE(rec.changing[kSwitchFrame + 40]);
    EXPECT_NEAR(rec.bone[kSwitchFrame + 40].y, 0.70710678f, 1e-3f);
    EXPECT_NEAR(rec.bone[kSwitchFrame + 40].z, 0.0f, 1e-3f);
    ASSERT_NE(walker->GetTimeline(), nullptr);
    EXPECT_EQ(walker->GetTimeline()->name, Hash("walk"));
    ASSERT_NE(walker->GetTimeline()->next, nullptr);
    EXPECT_EQ(walker->GetTimeline()->next->name, Hash("stride"));
    EXPECT_NEAR(walker->GetScene()->nodes[1].transform.position.y, 32.0f, 1e-3f);

    // The prop moved by its keys and deleted itself at frame 300, without an
    // assertion.
    EXPECT_EQ(cp.pool.FindById(2), nullptr);
    ASSERT_GE(propX.size(), 121u);
    EXPECT_NEAR(propX[59], 120.0f, 2.5f);
    EXPECT_NEAR(propX[119], 240.0f, 2.5f);
    EXPECT_GE(propX.size(), 299u);
    EXPECT_LE(propX.size(), 302u);
  }
  EXPECT_TRUE(asserts.empty()) << (asserts.empty() ? "" : asserts.last().cond);
  EXPECT_EQ(sounds.log, (std::vector<std::string>{"sfx get beep", "sfx play beep", "music 'theme' 3", "music '' 3",
                                                  "sfx release beep"}));
  g_rec = nullptr;
}

}  // namespace
