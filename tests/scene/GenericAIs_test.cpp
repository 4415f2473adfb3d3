// The engine's generic, switch and entity behaviours, run by levels compiled
// from source text: blinking parents, hiding, occluders from a switch's box,
// animation stepping and triggers by signals, path following with and
// without a trigger, pick-ups and spinning.
#include <sys/stat.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/RFile.h"
#include "engine/physics/MassCenter.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Occluders.h"
#include "engine/scene/Entity.h"
#include "engine/scene/GenericAIs.h"
#include "engine/scene/REventTable.h"
#include "tests/scene/EngineAIsTestKit.h"
#include "tests/scene/TimelineTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"

using aitest::AiLevel;

namespace {

// ---- generic ---------------------------------------------------------------

TEST(GenericAIs, BlinkParentFlipsItsParentEveryBlinkTime) {
  AiLevel level;
  // Actor 1 is a plain generic. Actor 2 blinks it through superID = 1. Actor 3 has the same
  // behaviour and BlinkTime but no parent.
  ASSERT_TRUE(level.Load(
      "[LEVEL]\nint N_Generic = 3\n"
      "[Generic_0]\nid _id = 1\n"
      "[Generic_1]\nid _id = 2\nname bhv = AI_BlinkParent\nid superID = 1\n[AI_DATA_2]\nfloat BlinkTime = 0.5\n"
      "[Generic_2]\nid _id = 3\nname bhv = AI_BlinkParent\n[AI_DATA_3]\nfloat BlinkTime = 0.5\n"));
  Actor* parent = level.ById(1);
  Actor* blinker = level.ById(2);
  Actor* orphan = level.ById(3);
  ASSERT_TRUE(parent && blinker && orphan);
  ASSERT_EQ(blinker->GetParent(), parent);
  parent->Hide(false);  // the start shows it
  // One frame runs each behaviour's start, and the parent must still be shown after it.
  level.Frames(1);
  EXPECT_FALSE(AiLevel::Hidden(parent));
  // Without a parent the actor leaves at once.
  EXPECT_FALSE(orphan->IsActive());
  EXPECT_FALSE(level.Pool().GetUpdateList().Contains(orphan));
  // 0.5 s is 32 frames of 1/64 s: flips on frames 32, 64, 96 of the loop.
  std::vector<int> flips;
  // The state after the start frame is the baseline. The loop below records each frame whose
  // hidden flag differs from the last one seen, counting hides and shows alike.
  bool hidden = AiLevel::Hidden(parent);
  // 130 frames reach past 128, so the fourth flip at 4 × 32 falls inside the loop and a fifth
  // would need frame 160.
  for (int frame = 1; frame <= 130; ++frame) {
    level.Frames(1);
    if (AiLevel::Hidden(parent) != hidden) {
      flips.push_back(frame);
      hidden = !hidden;
    }
  }
  EXPECT_EQ(flips, (std::vector<int>{32, 64, 96, 128}));
  EXPECT_TRUE(blinker->IsActive());
}

TEST(GenericAIs, HideMeOnStartHidesTheActorAndWhatHangsBelowIt) {
  AiLevel level;
  // Actor 2 hangs below actor 1 through Coord_Super_id. Actor 3 is unattached, so it shows that
  // the hiding reaches only what hangs below.
  ASSERT_TRUE(level.Load(
      "[LEVEL]\nint N_Generic = 3\n"
      "[Generic_0]\nid _id = 1\nname bhv = AI_HideMeOnStart\n"
      "[Generic_1]\nid _id = 2\nid Coord_Super_id = 1\nu16 Coord_Super_offset = 255\n"
      "[Generic_2]\nid _id = 3\n"));
  level.Frames(2);
  EXPECT_TRUE(AiLevel::Hidden(level.ById(1)));
  EXPECT_TRUE(AiLevel::Hidden(level.ById(2)));
  EXPECT_FALSE(AiLevel::Hidden(level.ById(3)));
  EXPECT_EQ(AiLevel::State(level.ById(1)), 1);
  // Actor 1 is shown from outside. If the behaviour hid again, actor 2 would be hidden after the
  // next frames.
  level.ById(1)->Show(true, true);
  level.Frames(3);  // once only
  EXPECT_FALSE(AiLevel::Hidden(level.ById(2)));
}

// ---- switch ----------------------------------------------------------------

class OccluderList : public ::testing::Test {
 protected:
  // The occluder list is held by BlueRoses and not by the level. It is emptied before and after
  // each test so that counts never carry over.
  void SetUp() override { BlueRoses::ClearOccluders(); }
  void TearDown() override { BlueRoses::ClearOccluders(); }
};

TEST_F(OccluderList, SwitchOccluderAddsItsPlacementRectangleOnce) {
  AiLevel level;
  // For switch 0 the rectangle is the box's x and z extent moved by Pos: x runs 1000 + 10 to 1110
  // and z runs 20 to 70. The box's y offset 5 and height 7 do not reach the corners, which all lie
  // at y 0.
  ASSERT_TRUE(level.Load(
      "[LEVEL]\nint N_Switch = 2\n"
      "[Switch_0]\nid _id = 1\nname bhv = SWITCH_OCCLUDER\n29 Pos = 1000 0 0\n"
      "28 bbox.pos = 10 5 20\n28 bbox.dim = 100 7 50\n"
      // Tilted: a quarter turn about z.
      "[Switch_1]\nid _id = 2\nname bhv = SWITCH_OCCLUDER\n29 Pos = 0 300 0\n31 Rot = 0 0 0.70710678 0.70710678\n"
      "28 bbox.pos = -50 0 -50\n28 bbox.dim = 100 0 100\n"));
  level.Frames(1);
  ASSERT_EQ(BlueRoses::GetOccluders().count, 2);
  const Occluder* flat = BlueRoses::GetOccluders().head;
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->edgeCount, 4);
  // The corners (x0, 0, z0), (x0 + w, 0, z0), (x0 + w, 0, z0 + d), (x0, 0, z0 + d).
  const f32 corners[4][3] = {{1010, 0, 20}, {1110, 0, 20}, {1110, 0, 70}, {1010, 0, 70}};
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 3; ++i) {
      // Edge k runs from corner k to corner k + 1, and % 4 wraps corner 3 back to corner 0, so the
      // four edges close the rectangle.
      EXPECT_NEAR(flat->edges[k][0][i], corners[k][i], 1e-3f) << k << " " << i;
      EXPECT_NEAR(flat->edges[k][1][i], corners[(k + 1) % 4][i], 1e-3f) << k << " " << i;
    }
  // The box holds the centre, (1010 + 50, 0, 20 + 25), then the half extents, (100 / 2, 0, 50 /
  // 2).
  const f32 box[6] = {1060, 0, 45, 50, 0, 25};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(flat->box[i], box[i], 1e-3f) << i;
  // The rectangle faces straight up through y 0, so its normal is (0, 1, 0) and its offset is 0.
  EXPECT_NEAR(flat->facePlane.n[1], 1.0f, 1e-6f);
  EXPECT_NEAR(flat->facePlane.d, 0.0f, 1e-3f);
  // The tilted one: a unit normal through every corner, across the rectangle.
  const Occluder* tilted = flat->next;
  ASSERT_NE(tilted, nullptr);
  const f32* n = tilted->facePlane.n;
  // A quarter turn about z carries the up normal onto the x axis. Only its length and |n.x| are
  // checked, leaving the sign open.
  EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(n[0]), 1.0f, 1e-5f);
  for (int k = 0; k < 4; ++k) {
    // Each corner must satisfy n · p + d = 0, which shows the plane sits at the rotated rectangle
    // and is not only turned.
    const f32* p = tilted->edges[k][0];
    EXPECT_NEAR(n[0] * p[0] + n[1] * p[1] + n[2] * p[2] + tilted->facePlane.d, 0.0f, 1e-2f) << k;
  }
  // Each switch is left inactive; activated again, it adds nothing more.
  for (u32 id : {1u, 2u}) {
    EXPECT_FALSE(level.ById(id)->IsActive());
    level.Pool().AddActivate(level.ById(id));
  }
  level.Frames(3);
  // Still two, so running a switch again adds no duplicate.
  EXPECT_EQ(BlueRoses::GetOccluders().count, 2);
}

// ---- entities with animations ------------------------------------------------

// Timeline k: one looping position track of 20 frames named by "anim".
std::string Timelines(int count, const char* const* names) {
  // For k = 1 with {"idle", "walk", "run"}, it writes Timeline_1_1 named walk, whose second key
  // puts the position at (20, 0, 0) at time 20. A count of 0 returns an empty string.
  std::string s;
  for (int k = 0; k < count; ++k) {
    const std::string n = std::to_string(k);
    s += "[Timeline_1_" + n + "]\ns32 eventNum = 1\nname anim = " + names[k] + "\n";
    s += "[evt_1_" + n + "_0]\nint eventType = 0\ns32 keyNum = 2\nid dst = 1\nu16b time_1 = 20\n"
         "29 key_1_Pos = " + std::to_string(10 * (k + 1)) + " 0 0\nu16b loopStart = 0\nu16b loopStop = 20\n";
  }
  return s;
}

class EntityAIs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The templates name this two-node scene, biped, as their model.
    assets_.Scene("biped", timelinetest::NodeScene(2));
    ::mkdir((assets_.dir.path + "/template").c_str(), 0755);
    ::mkdir((assets_.dir.path + "/template/Entity").c_str(), 0755);
    root_.emplace(assets_.dir.path);
  }
  void TearDown() override {
    // The level is dropped first, so it is torn down while the data root it was loaded under still
    // holds.
    level_.reset();
    root_.reset();
  }
  // A template "<name>" with three animations idle, walk, run (or none),
  // the behaviour, receiving on channel "ctl", and its behaviour data.
  Entity* Make(const std::string& name, const std::string& bhv, const std::string& data, bool anims = true) {
    static const char* const kNames[3] = {"idle", "walk", "run"};
    // Every template uses id 1, so both the AI_DATA_1 section and each timeline's dst = 1 refer to
    // the entity itself.
    std::string text = "[" + name + "]\nid _id = 1\nname id = biped\nu16 flag0 = 1\nname bhv = " + bhv +
                       "\nname ChannelName = ctl\nu8 ChnType = 2\n";
    if (anims) text += "u8 AnimNum = 3\nname AnimName_0 = idle\nname AnimName_1 = walk\nname AnimName_2 = run\n";
    text += Timelines(anims ? 3 : 0, kNames);
    text += "[AI_DATA_1]\n" + data;
    scenetest::WriteFile(assets_.dir.path + "/template/Entity/" + name + ".bin", scenetest::Compile(text, 12));
    // The level is made on the first call only, so several templates in one test share one pool.
    if (!level_) level_.emplace();
    Actor* a = level_->Pool().CreateActorFromTemplate(name.c_str(), CLASS_ENTITY);
    RFile::ChangeDir("/", false);
    // A failed creation stays null through static_cast, and the callers assert against that.
    return static_cast<Entity*>(a);
  }
  void Step(Entity* e, int n = 1) {
    // Update is called on the one entity directly, without running a whole level frame.
    for (int i = 0; i < n; ++i) e->Update();
  }
  // Sends the value and steps the entity once.
  void Signal(Entity* e, s32 value) {
    // An ASSERT here ends only this helper, not the calling test.
    ASSERT_TRUE(level_->Send(e, value));
    Step(e);
  }

  timelinetest::AssetRoot assets_;
  std::optional<DataRootScope> root_;
  std::optional<AiLevel> level_;
};

TEST_F(EntityAIs, TestAnimStepsByTheSignalsAndWraps) {
  Entity* e = Make("Stepper", "AI_TestAnim", "int StartAnim = 1\nfloat BlendValue = 0.0\n");
  ASSERT_NE(e, nullptr);
  Step(e);
  ASSERT_EQ(e->GetAnimIndex(nullptr), 1);
  const struct {
    s32 signal;
    s32 index;
  } cases[] = {{1, 2}, {1, 0}, {-1, 2}, {0, 2}, {-1, 1}, {-1, 0}, {-1, 2}, {2147483647, 0}, {-2147483647 - 1, 2}};
  for (const auto& c : cases) {
    Signal(e, c.signal);
    EXPECT_EQ(e->GetAnimIndex(nullptr), c.index) << c.signal;
    EXPECT_EQ(e->GetChannel()->GetSignal(e), nullptr);  // consumed
  }
}

TEST_F(EntityAIs, TestAnimWithoutAnimationsDoesNothing) {
  Entity* e = Make("Bare", "AI_TestAnim", "int StartAnim = 0\n", false);
  ASSERT_NE(e, nullptr);
  Step(e);
  for (s32 v : {1, -1, -5}) {
    Signal(e, v);
    // No timeline is ever set, yet each signal is still consumed.
    EXPECT_EQ(e->GetTimeline(), nullptr);
    EXPECT_EQ(e->GetChannel()->GetSignal(e), nullptr);
  }
}

TEST_F(EntityAIs, AnimationsTriggerFiresBySignalTypeAndChance) {
  // A fixed seed gives the 30 % case the same draws on every run.
  aitest::SeededRandom seeded(4242);
  const struct {
    s32 type;
    f32 random;
    f32 low, high;  // the share of signals that fire
  } cases[] = {
      {2, 0.0f, 1.0f, 1.0f},     // on a signal at any time
      {1, 0.0f, 1.0f, 1.0f},     // on a signal while the loop plays
      {12, 30.0f, 0.22f, 0.38f}, // in about 30 % of tries
      {12, 100.0f, 1.0f, 1.0f},
      {0, 0.0f, 0.0f, 0.0f},     // automatic only: a signal does not fire it
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case needs its own file name, because Make writes one template per name into the shared
    // level.
    const std::string name = "Trig" + std::to_string(n++);
    Entity* e = Make(name, "Animations Trigger",
                     "name LoopAnim = idle\nname TriggerAnim1 = walk\nint TriggerAnimType1 = " + std::to_string(c.type) +
                         "\nfloat RandomValue = " + std::to_string(c.random) + "\n");
    ASSERT_NE(e, nullptr);
    Step(e);
    ASSERT_EQ(e->GetAnimIndex(nullptr), 0) << c.type;  // the loop animation
    // The random case takes 400 tries so its share lands reliably within 0.22 to 0.38; for
    // example, 120 fires out of 400 gives 0.30. The fixed cases need only 20 tries.
    const int tries = c.type == 12 && c.random < 100.0f ? 400 : 20;
    int fired = 0;
    for (int i = 0; i < tries; ++i) {
      Signal(e, 0);
      if (e->GetAnimIndex(nullptr) == 1) {
        ++fired;
        // Back to the loop once the trigger animation has looped.
        for (int k = 0; k < 200 && e->GetAnimIndex(nullptr) != 0; ++k) Step(e);
        ASSERT_EQ(e->GetAnimIndex(nullptr), 0);
      }
    }
    const f32 share = static_cast<f32>(fired) / static_cast<f32>(tries);
    EXPECT_GE(share, c.low) << c.type << " " << c.random;
    EXPECT_LE(share, c.high) << c.type << " " << c.random;
  }
}

TEST_F(EntityAIs, AnimationsTriggerRefusesSignalsOutsideTheTenTriggers) {
  // Signal 0 selects TriggerAnim1, so 10 is the first value past the ten triggers.
  Entity* e = Make("Trig", "Animations Trigger", "name LoopAnim = idle\nname TriggerAnim1 = walk\nint TriggerAnimType1 = 2\n");
  ASSERT_NE(e, nullptr);
  Step(e);
  for (s32 bad : {10, -1, 1000000}) {
    LogRecorder log;
    Signal(e, bad);
    EXPECT_EQ(e->GetAnimIndex(nullptr), 0) << bad;
    EXPECT_EQ(e->GetChannel()->GetSignal(e), nullptr) << bad;
    EXPECT_TRUE(log.Contains("trigger " + std::to_string(bad), 'W')) << bad;
  }
  // A valid signal after the refused ones still fires walk.
  Signal(e, 0);
  EXPECT_EQ(e->GetAnimIndex(nullptr), 1);
}

TEST_F(EntityAIs, AnimationsTriggerPlaysAutomaticTriggersWhenTheLoopEnds) {
  Entity* e = Make("Auto", "Animations Trigger",
                   "name LoopAnim = idle\nname TriggerAnim3 = run\nint TriggerAnimType3 = 100\n");
  ASSERT_NE(e, nullptr);
  Step(e);
  ASSERT_EQ(e->GetAnimIndex(nullptr), 0);
  int k = 0;
  // idle's track is 20 frames long, so 60 steps leave room for it to loop once before run starts.
  for (; k < 60 && e->GetAnimIndex(nullptr) == 0; ++k) Step(e);
  EXPECT_EQ(e->GetAnimIndex(nullptr), 2);  // once idle has looped
  EXPECT_NE(e->GetTransform().flags & PIVOT_CHAIN_2D, 0);  // the hundreds digit
  // States 2..4 from outside: pause, run, stop.
  ASSERT_TRUE(e->SetBehaviorState(2));
  Step(e);
  EXPECT_EQ(e->GetTimelineState() & TIMELINE_RUNNING, 0);
  ASSERT_TRUE(e->SetBehaviorState(3));
  Step(e);
  EXPECT_NE(e->GetTimelineState() & TIMELINE_RUNNING, 0);
  ASSERT_TRUE(e->SetBehaviorState(4));
  Step(e);
  // After stop no timeline state bit stays set, not just the running one.
  EXPECT_EQ(e->GetTimelineState(), 0);
}

// A set loaded into the pool after the entity (a new id group) does not
// stop its trigger animation: the animation's tracks, resolved at their
// first use, name the entity in its own group.
TEST_F(EntityAIs, AnimationsTriggerPlaysAnAnimationFirstUsedAfterANewIdGroup) {
  Entity* e = Make("Late", "Animations Trigger", "name LoopAnim = idle\nname TriggerAnim1 = walk\nint TriggerAnimType1 = 2\n");
  ASSERT_NE(e, nullptr);
  Step(e);
  ASSERT_EQ(e->GetAnimIndex(nullptr), 0);
  // A new id group is opened after the entity exists but before walk is first used.
  level_->Pool().GetIdGen().NewHighID();
  LogRecorder log;
  Signal(e, 0);
  ASSERT_EQ(e->GetAnimIndex(nullptr), 1);
  Step(e, 30);
  EXPECT_FALSE(log.Contains("not found", 'E'));
  ASSERT_NE(e->GetTimeline(), nullptr);
  EXPECT_NE(e->GetTimeline()->FindEvent(EvtPos), nullptr);
  EXPECT_EQ(e->GetTimeline()->FindEvent(EvtPos)->target, static_cast<void*>(e));
}

// ---- path following --------------------------------------------------------------

// A straight spline 0..3000 along z (id 1) and the followers given.
std::string PathLevel(const std::string& followers, int count) {
  // Spline id 1 has vertices at z 0, 1000, 2000 and 3000, each of info type 3 and command 0.
  // Followers hang on it through superID = 1.
  std::string s = "[LEVEL]\nint N_Spline = 1\nint N_Entity = " + std::to_string(count) +
                  "\n[Spline_0]\nid _id = 1\ns32 \"Vtx Num\" = 4\n";
  for (int i = 0; i < 4; ++i) {
    const std::string v = "\"Vtx " + std::to_string(i);
    s += "29 " + v + " Pos\" = 0 0 " + std::to_string(1000 * i) + "\n";
    s += "u16b " + v + " Info Type\" = 3\nint " + v + " Info Command\" = 0\n";
  }
  return s + followers;
}

f32 Z(const Actor* a) { return a->GetTransform().transform.position.z; }

TEST(GenericAIs, FollowPathWithoutTriggerFollowsAndNeverLeavesTheLoop) {
  AiLevel level;
  ASSERT_TRUE(level.Load(PathLevel(
      "[Entity_0]\nid _id = 2\nname bhv = AI_FollowPath\nid superID = 1\n"
      "[AI_DATA_2]\nfloat speed = 20\nfloat maxSpeed = 20\nvec3 RotationPerc = 0 0 0\n"
      // Without a channel a trigger id counts as none.
      "[Entity_1]\nid _id = 3\nname bhv = AI_FollowPath\nid superID = 1\n"
      "[AI_DATA_3]\nfloat speed = 20\nfloat maxSpeed = 20\nvec3 RotationPerc = 0 0 0\nint triggerID = 7\n",
      2)));
  Actor* plain = level.ById(2);
  Actor* unheard = level.ById(3);
  level.Frames(1);
  EXPECT_EQ(AiLevel::State(plain), 1);
  EXPECT_EQ(AiLevel::State(unheard), 1);
  // 32 frames are 0.5 s, and 1422.2 × 0.5 ≈ 711.1 units.
  level.Frames(32);  // 0.5 s at 20 km/h (1422.2 units/s)
  EXPECT_NEAR(Z(plain), 711.1f, 30.0f);
  // 400 more frames cover about 8900 units, far beyond the 3000-unit spline, yet both followers
  // stay in state 1 on every frame.
  for (int i = 0; i < 400; ++i) {
    level.Frames(1);
    ASSERT_EQ(AiLevel::State(plain), 1) << i;
    ASSERT_EQ(AiLevel::State(unheard), 1) << i;
  }
  EXPECT_FALSE(AiLevel::Hidden(plain));
}

TEST(GenericAIs, FollowPathWithTriggerWaitsFollowsAndWaitsAgain) {
  AiLevel level;
  ASSERT_TRUE(level.Load(PathLevel(
      "[Entity_0]\nid _id = 2\nname bhv = AI_FollowPath\nid superID = 1\nname ChannelName = ctl\nu8 ChnType = 2\n"
      "[AI_DATA_2]\nfloat speed = 20\nfloat maxSpeed = 20\nvec3 RotationPerc = 0 0 0\nint triggerID = 7\n"
      "u8 triggerHide = 1\n",
      1)));
  Actor* a = level.ById(2);
  level.Frames(1);
  // With a channel and a trigger id, the follower waits in state 2, and triggerHide keeps it
  // hidden meanwhile.
  EXPECT_EQ(AiLevel::State(a), 2);
  EXPECT_TRUE(AiLevel::Hidden(a));
  level.Frames(20);
  EXPECT_EQ(Z(a), 0.0f);
  // Another id is taken and ignored.
  ASSERT_TRUE(level.Send(a, 5));
  level.Frames(1);
  EXPECT_EQ(AiLevel::State(a), 2);
  // The other id is consumed even though it changes nothing.
  EXPECT_EQ(a->GetChannel()->GetSignal(a), nullptr);
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(level.Send(a, 7));
    level.Frames(1);
    EXPECT_EQ(AiLevel::State(a), 1) << round;
    EXPECT_FALSE(AiLevel::Hidden(a)) << round;
    EXPECT_LT(Z(a), 100.0f) << round;  // from the start again
    int frames = 0;
    while (AiLevel::State(a) == 1 && frames < 400) {
      level.Frames(1);
      ++frames;
    }
    EXPECT_EQ(AiLevel::State(a), 2) << round;
    EXPECT_TRUE(AiLevel::Hidden(a)) << round;
    // The follower stops once z reaches at least 0.95 × 3000 − 30 = 2820, short of the spline's
    // end.
    EXPECT_GE(Z(a), 0.95f * 3000.0f - 30.0f) << round;
    EXPECT_LT(Z(a), 3000.0f) << round;
    // 2850 units at 1422.2 units/s take about 2.0 s: 2850 / 1422.2 × 64 ≈ 128 frames, within 3.
    EXPECT_NEAR(frames, 2850.0f / 1422.2f * 64.0f, 3.0f) << round;
  }
}

TEST(GenericAIs, FollowPathWithoutSplineParentDeactivates) {
  AiLevel level;
  // Actor 2 has no parent, and actor 3 hangs on actor 2, an entity, so neither has a spline
  // parent.
  ASSERT_TRUE(level.Load(
      "[LEVEL]\nint N_Entity = 2\n[Entity_0]\nid _id = 2\nname bhv = AI_FollowPath\n"
      "[Entity_1]\nid _id = 3\nname bhv = AI_FollowPath\nid superID = 2\n"));
  LogRecorder log;
  level.Frames(1);
  EXPECT_FALSE(level.ById(2)->IsActive());
  EXPECT_FALSE(level.ById(3)->IsActive());
  EXPECT_TRUE(log.Contains("not a spline", 'W'));
}

TEST(GenericAIs, EntityRotateSpinsAboutY) {
  AiLevel level;
  ASSERT_TRUE(level.Load("[LEVEL]\nint N_Entity = 1\n[Entity_0]\nid _id = 2\nname bhv = AiEntityRotate\n"));
  level.Frames(64);  // one second
  const RQuat& q = level.ById(2)->GetTransform().transform.rotation;
  EXPECT_NEAR(std::fabs(q.x) + std::fabs(q.z), 0.0f, 1e-5f);
  // Zero x and z parts put the axis on y. 2 × acos(|w|) recovers the turn angle.
  EXPECT_NEAR(2.0f * std::acos(std::fabs(q.w)), 0.9424778f, 1e-3f);
  // For a turn about y, the world matrix's first element is cos θ, so the world transform follows
  // the rotation.
  EXPECT_NEAR(level.ById(2)->GetTransform().world.m[0], std::cos(0.9424778f), 1e-3f);
}

TEST(GenericAIs, EntityBonusWithoutMassCentreDisablesItself) {
  AiLevel level;
  ASSERT_TRUE(level.Load("[LEVEL]\nint N_Entity = 1\n[Entity_0]\nid _id = 2\nname bhv = AiEntityBonus\n"));
  // The physics world exists before the first frame, so the error comes from the missing mass
  // centre alone.
  PhysicsWorld world;
  ASSERT_TRUE(world.Init(8, 8));
  LogRecorder log;
  level.Frames(2);
  EXPECT_TRUE(log.Contains("AI_BonusInit need a mass center.", 'E'));
  EXPECT_FALSE(level.ById(2)->GetBehavior()->IsRunning());
}

// A pick-up touched by a car: the car's id comes through the hooks; the
// touch is what the physics step leaves in the pick-up's body.
s32 g_carId = 0;
class EntityBonus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world_.Init(8, 8));
    // The lambda captures nothing, so each test passes its car id through g_carId. The other two
    // hooks stay null.
    const BonusCarHooks hooks = {[](const Actor*) { return g_carId; }, nullptr, nullptr};
    // The earlier hooks are kept in saved_ and put back in TearDown.
    saved_ = AiEntityBonus_SetCarHooks(&hooks);
    ASSERT_TRUE(level_.Load("[LEVEL]\nint N_Entity = 1\n[Entity_0]\nid _id = 2\nname bhv = AiEntityBonus\n"
                            "29 Pos = 100 0 0\n"));
    bonus_ = level_.ById(2);
    body_ = new MassCenter;
    bonus_->AddMassCenter(body_);
    car_ = new Actor(&level_.Pool());
    car_->Init(nullptr, nullptr, CLASS_CAR);
    // Tying carBody_ to the car's transform lets a contact naming it lead back to the car actor.
    carBody_.SetOwner(&car_->GetTransform());
  }
  void TearDown() override {
    AiEntityBonus_SetCarHooks(&saved_);
    g_carId = 0;
  }
  void Touch() {
    body_->BodyContact().other = &carBody_;
    body_->SetFrameFlags(MC_BODY_TOUCH);
  }

  // world_ is declared first, so it is built before level_ and, since members are destroyed in
  // reverse order, torn down after it.
  PhysicsWorld world_;
  AiLevel level_;
  MassCenter carBody_;
  Actor* bonus_ = nullptr;
  MassCenter* body_ = nullptr;
  Actor* car_ = nullptr;
  BonusCarHooks saved_ = {nullptr, nullptr, nullptr};
};

TEST_F(EntityBonus, ACarCollectsThePickUpWhichShrinksAwayOnIt) {
  g_carId = 3;
  level_.Frames(1);
  // The first frame registers the pick-up's body with the world and activates it.
  EXPECT_TRUE(world_.Contains(body_));
  EXPECT_TRUE(body_->TestFlag(MC_ACTIVE));
  level_.Frames(5);
  EXPECT_EQ(AiLevel::State(bonus_), 1);  // nothing touched it
  Touch();
  level_.Frames(1);
  // With car id 3, the top byte holds only 1u << 27, that is bit 24 + 3, beside the collected
  // flag.
  EXPECT_EQ(bonus_->GetFlags() & (ACTOR_BONUS_COLLECTED | 0xFF000000u), ACTOR_BONUS_COLLECTED | (1u << 27));
  EXPECT_NE(car_->GetFlags() & ACTOR_BONUS_CARRIER, 0u);
  EXPECT_EQ(AiLevel::State(bonus_), 2);
  level_.Frames(1);
  // On the frame after collection the pick-up hangs on the car's transform and its body is
  // switched off.
  EXPECT_EQ(bonus_->GetTransform().parent, &car_->GetTransform());
  EXPECT_FALSE(body_->TestFlag(MC_ACTIVE));
  // One second of shrinking, then it leaves.
  int frames = 0;
  while (bonus_->IsActive() && frames < 200) {
    level_.Frames(1);
    ++frames;
  }
  // 64 frames of 1/64 s make the one second of shrinking, which leaves the scale below 0.1.
  EXPECT_NEAR(frames, 64, 2);
  EXPECT_LT(bonus_->GetTransform().transform.scale.x, 0.1f);
}

TEST_F(EntityBonus, CarIdsOfEightOrMoreAreRefused) {
  for (s32 id : {8, 31, 1000, -1}) {
    g_carId = id;
    // A frame without contact comes first, so each id meets an untouched pick-up.
    level_.Frames(1);
    LogRecorder log;
    Touch();
    level_.Frames(1);
    // The refusal changes nothing: no state change and no flags on either actor, only a warning
    // naming the id.
    EXPECT_EQ(AiLevel::State(bonus_), 1) << id;
    EXPECT_EQ(bonus_->GetFlags() & (ACTOR_BONUS_COLLECTED | 0xFF000000u), 0u) << id;
    EXPECT_EQ(car_->GetFlags() & ACTOR_BONUS_CARRIER, 0u) << id;
    EXPECT_TRUE(log.Contains("a car of id " + std::to_string(id) + " cannot collect", 'W')) << id;
  }
}

}  // namespace
