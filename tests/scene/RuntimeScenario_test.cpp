// A level made by our store compiler runs under the level process for 120
// frames: behaviours step and jump, actors broadcast and receive on a
// channel, one actor expires and is deleted, a behaviour deletes another, and
// a second request fades to the next level and switches.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/DB.h"
#include "engine/core/Platform.h"
#include "engine/core/RDb.h"
#include "engine/core/RTimer.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/Channel.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"

namespace {

// At 1/64 s a frame, the level's times become whole frame counts: 0.25 s is 16 steps, 0.5 s is 32,
// 0.75 s is 48 and a 0.125 s fade is 8 frames.
constexpr f32 kDt = 1.0f / 64.0f;

// What the level process and the behaviours did.
struct World {
  std::vector<std::string> events;   // "Init:<level>", "Exit", per frame
  std::map<std::string, int> steps;  // level name -> pool updates
  std::string level;                 // running level
  std::map<u32, std::vector<u32>> heard;  // listener id -> sequence numbers received
  std::map<u32, int> counted;              // AI_Count updates by id
  u32 broadcasts = 0;
};
// The hooks and behaviour handlers receive no context, so they reach the test's record through
// this pointer; SetUp points it at the fixture's World and TearDown clears it.
World* g_world = nullptr;

// ---- the level process -------------------------------------------------
void LevelInit() {
  // The name of the level being started; the test asks for "Second;the rest is dropped" yet
  // expects level to read "Second", so only the part before the ';' arrives here.
  const char* name = reinterpret_cast<const char*>(Process_GetParam(PROCESS_SELECT_CURRENT));
  g_world->level = name;
  g_world->events.push_back(std::string("Init:") + name);
  // Each level gets its own pool, stored both as the slot's pool (which LevelUpdate, LevelDraw and
  // LevelExit fetch) and as the current pool; LevelExit deletes it.
  NodePool* pool = new NodePool;
  Process_SetPool(pool, PROCESS_SELECT_CURRENT);
  Process_SetCurPool(pool);
  RDb store;
  const std::string path = std::string("/levels/") + name;
  // A failed assert returns from this hook early, leaving the new pool installed but empty.
  ASSERT_TRUE(store.Load(path.c_str())) << path;
  EXPECT_EQ(store.GetRevision(), 20);
  EXPECT_TRUE(pool->Load(store, path.c_str()));
  store.Unload();
}
void LevelUpdate() {
  // The test compares these per-level counts with the frame number to see exactly which frames
  // each level was updated on.
  ++g_world->steps[g_world->level];
  Process_GetPool(PROCESS_SELECT_CURRENT)->Update();
}
void LevelDraw() { Process_GetPool(PROCESS_SELECT_CURRENT)->Draw(); }
void LevelExit() {
  g_world->events.push_back("Exit");
  delete Process_GetPool(PROCESS_SELECT_CURRENT);
  Process_SetPool(nullptr, PROCESS_SELECT_CURRENT);
  Process_SetCurPool(nullptr);
}
const GenericProcessHooks kLevelHooks = {LevelInit, LevelUpdate, LevelDraw, nullptr, LevelExit};

// ---- behaviours ------------------------------------------------------------
Actor* Self(void* owner) { return static_cast<Actor*>(owner); }

struct Lamp : BehaviorData {
  u32 seq = 0;
  // Lights up: one signal to every listener each time the state is entered.
  void On(void* owner) {
    Actor* a = Self(owner);
    // The state timer is zero only on the first step after entering the state, so the lamp
    // broadcasts once per entry and never without a channel.
    if (a->GetBehavior()->GetTimer() != 0.0f || !a->GetChannel()) return;
    ++seq;
    // broadcasts counts only the signals that Broadcast reports as sent.
    if (a->GetChannel()->Broadcast(a, -1, &seq, sizeof seq)) ++g_world->broadcasts;
  }
};
// With no condition, each state leaves after 0.25 s (16 steps), so the two states alternate and
// the lamp lights every 32 steps.
const BehaviorTransition kLampOn[] = {{nullptr, 0.25f, 1}};
const BehaviorTransition kLampOff[] = {{nullptr, 0.25f, 0}};
const BehaviorState kLampStates[] = {{AsHandler(&Lamp::On), kLampOn, 1, "AI_BLINK_ON"},
                                     {nullptr, kLampOff, 1, "AI_BLINK_OFF"}};
CBehavior* MakeLamp() { return new CBehavior(kLampStates, 2, new Lamp); }

struct Ear : BehaviorData {
  s32 HasSignal(void* owner) {
    Actor* a = Self(owner);
    return a->GetChannel() && a->GetChannel()->GetSignal(a) ? 1 : 0;
  }
  void Take(void* owner) {
    Actor* a = Self(owner);
    Signal* s = a->GetChannel()->GetSignal(a);
    ASSERT_NE(s, nullptr);
    // Masking keeps the low 16 bits of the id, so the listener with id (0x1b << 16) | 3 is
    // recorded under 3; removing the signal keeps the wait state from firing on it again.
    g_world->heard[a->GetId() & 0xFFFF].push_back(*static_cast<const u32*>(s->GetData()));
    EXPECT_TRUE(a->GetChannel()->RemoveSignal(s));
  }
};
// The wait state leaves as soon as a signal is present; the heard state leaves after 0, so the
// listener is waiting again on the next step.
const BehaviorTransition kEarWait[] = {{AsCondition(&Ear::HasSignal), -1.0f, 1}};
const BehaviorTransition kEarHeard[] = {{nullptr, 0.0f, 0}};
const BehaviorState kEarStates[] = {{nullptr, kEarWait, 1, "AI_LISTEN_WAIT"},
                                    {AsHandler(&Ear::Take), kEarHeard, 1, "AI_LISTEN_HEARD"}};
CBehavior* MakeEar() { return new CBehavior(kEarStates, 2, new Ear); }

// Waits half a second, then asks to be deleted and deactivates itself.
struct Expire : BehaviorData {
  void Leave(void* owner) {
    Actor* a = Self(owner);
    // Without ACTOR_KEEP, the deactivated actor is expected to be gone from the pool from frame 33
    // on.
    a->SetFlags(a->GetFlags() & ~static_cast<u32>(ACTOR_KEEP));
    a->Deactivate();
  }
};
const BehaviorTransition kExpireWait[] = {{nullptr, 0.5f, 1}};
// A time of -1 and a target of -1: this state is never left, so its handler runs on every update.
const BehaviorTransition kStay[] = {{nullptr, -1.0f, -1}};
const BehaviorState kExpireStates[] = {{nullptr, kExpireWait, 1, "AI_EXPIRE_WAIT"},
                                       {AsHandler(&Expire::Leave), kStay, 1, "AI_EXPIRE_GONE"}};
CBehavior* MakeExpire() { return new CBehavior(kExpireStates, 2, new Expire); }

// After 0.75 s deletes the actor named by its "victim" parameter.
struct Hunter : BehaviorData {
  void Hunt(void* owner) {
    Actor* a = Self(owner);
    const u32 victim = static_cast<u32>(a->GetTemplate()->aiData->Get<s32, 9>("victim"));
    // This deletes another actor from inside this actor's update; the test checks that no "inside
    // its own update" message is logged.
    a->GetPool()->Delete(a->GetPool()->FindById(victim));
  }
};
const BehaviorTransition kHunterWait[] = {{nullptr, 0.75f, 1}};
const BehaviorState kHunterStates[] = {{nullptr, kHunterWait, 1, "AI_HUNTER_WAIT"},
                                       {AsHandler(&Hunter::Hunt), kStay, 1, "AI_HUNTER_HUNT"}};
CBehavior* MakeHunter() { return new CBehavior(kHunterStates, 2, new Hunter); }

struct Count : BehaviorData {
  void Step(void* owner) { ++g_world->counted[Self(owner)->GetId()]; }
};
const BehaviorState kCountStates[] = {{AsHandler(&Count::Step), kStay, 1, "AI_COUNT"}};
// counted[id] therefore equals the number of updates the actor received.
CBehavior* MakeCount() { return new CBehavior(kCountStates, 1, new Count); }

class RuntimeScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    g_world = &world_;
    // Each factory is registered under the hashed name the level's actors use; registry_ has
    // already emptied the registry before SetUp runs.
    RegisterAI(MakeLamp, Hash("AI_Blink"), CLASS_GENERIC);
    RegisterAI(MakeEar, Hash("AI_Listen"), CLASS_GENERIC);
    RegisterAI(MakeExpire, Hash("AI_Expire"), CLASS_GENERIC);
    RegisterAI(MakeHunter, Hash("AI_Hunter"), CLASS_GENERIC);
    RegisterAI(MakeCount, Hash("AI_Count"), CLASS_GENERIC);
    savedMode_ = GetPlatformMode();
    SetDualScreen(false);
    previousHooks_ = Process_SetGenericHooks(&kLevelHooks);
    Process_SetPool(nullptr, 0);
    ProcessSlot* slot = Process_GetSlot(0);
    slot->Init(0);
    Process_InitOAM(0);
    Process_InitFader(0);
    // A clear, idle fader, so the first level starts with no fade.
    Process_GetFader(0)->SetAlpha(0);
    Process_GetFader(0)->SetLevel(0.0f);
    Process_SetCurrentScreen(0);
  }
  void TearDown() override {
    // If a test stopped while a level was still running, its pool is freed here.
    if (Process_GetPool(0)) LevelExit();
    Process_SetGenericHooks(previousHooks_);
    SetPlatformMode(savedMode_);
    Process_SetCurrentScreen(0);
    g_world = nullptr;
  }

  void Frame() {
    // The faders advance before the slot's update, so a fade's progress is visible to the update
    // in the same frame.
    Process_UpdateFaders(kDt);
    Process_GetSlot(0)->Update();
    Process_GetSlot(0)->Draw();
  }
  NodePool* Pool() { return Process_GetPool(0); }
  Actor* ById(u32 id) { return Pool() ? Pool()->FindById(id) : nullptr; }

  scenetest::CleanRegistry registry_;
  scenetest::FrameTime dt_{kDt};
  // These members are built before SetUp and destroyed after TearDown, in reverse order.
  DataRootScope root_{DataRootScope::Fixture("root")};
  World world_;
  u32 savedMode_ = 0;
  const GenericProcessHooks* previousHooks_ = nullptr;
};

TEST_F(RuntimeScenario, LevelRunsAndHandsOver) {
  LogRecorder log;
  // With a fade of 0, the level starts at once: Init:First is recorded before any frame runs.
  ASSERT_EQ(Go2Level("First", 0, 0, 0.0f), 1);
  ASSERT_EQ(world_.events, std::vector<std::string>{"Init:First"});
  ASSERT_NE(Pool(), nullptr);
  ASSERT_EQ(Pool()->GetActorCount(), 7);
  EXPECT_EQ(Channel::Find(Hash("Lamps"))->GetMemberCount(), 3u);
  Actor* lamp = ById(1);
  Actor* listener = Pool()->FindByName(Hash(""));  // the empty name finds nothing
  EXPECT_EQ(listener, nullptr);
  listener = ById((0x1bu << 16) | 3u);  // the named template's _id rides in its actors' ids
  ASSERT_NE(lamp, nullptr);
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ(Pool()->FindByName(Hash("Ear")), ById(2));
  EXPECT_EQ(ById(4)->GetParent(), lamp);
  EXPECT_EQ(ById(4)->GetTransform().parent, &lamp->GetTransform());

  const int kRequestFrame = 81;  // the second level is asked for at its start
  const int kFadeFrames = 8;     // 0.125 s
  // Worked numbers: the request is made at frame 81, First is last updated at frame 88, Second
  // starts at frame 90, and the slot is idle again from frame 99.
  const int kLastFirst = kRequestFrame + kFadeFrames - 1;
  const int kSwitch = kRequestFrame + kFadeFrames + 1;
  const int kFadeIn = 9;  // ceil(0.1367 s / dt)

  for (int f = 1; f <= 120; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    if (f == kRequestFrame) {
      ASSERT_EQ(Go2Level("Second;the rest is dropped", 0, 1, 0.125f), 1);
    }
    Frame();
    const int first = world_.steps["First"];
    const int second = world_.steps["Second"];
    EXPECT_EQ(first, f <= kLastFirst ? f : kLastFirst);
    EXPECT_EQ(second, f < kSwitch ? 0 : f - kSwitch + 1);
    EXPECT_EQ(Process_IsIdle(0), f < kRequestFrame || f >= kSwitch + kFadeIn);

    if (f <= kLastFirst) {
      ASSERT_EQ(world_.level, "First");
      // The lamp jumps every 16 steps; it lights on steps 1, 33, 65, ...
      ASSERT_EQ(ById(1), lamp);
      // The lamp's state after update f: frames 1 to 15 give state 0, frames 16 to 31 give 1, and
      // frame 32 gives 0 again.
      EXPECT_EQ(lamp->GetBehavior()->GetCurrent(), (f / 16) % 2);
      EXPECT_STREQ(lamp->GetBehavior()->GetStateName(lamp->GetBehavior()->GetCurrent()),
                   (f / 16) % 2 ? "AI_BLINK_OFF" : "AI_BLINK_ON");
      // The number of lights so far: frames 1 to 32 give 1, and frame 33 gives 2.
      const u32 lit = static_cast<u32>((f - 1) / 32 + 1);
      EXPECT_EQ(world_.broadcasts, lit);
      // Each listener takes the signal one step after it was sent.
      std::vector<u32> expected;
      for (u32 s = 1; s <= lit; ++s)
        if (f >= static_cast<int>(s - 1) * 32 + 2) expected.push_back(s);
      EXPECT_EQ(world_.heard[2], expected);
      EXPECT_EQ(world_.heard[3], expected);
      // The follower hangs under the lamp.
      const RPivot& follower = ById(4)->GetTransform();
      EXPECT_EQ(follower.world.t[0], 100.0f);
      EXPECT_EQ(follower.world.t[1], 10.0f);
      // The expirer leaves after 32 steps plus one, the victim after 48.
      EXPECT_EQ(ById(5) != nullptr, f <= 32);
      EXPECT_EQ(ById(7) != nullptr, f <= 48);
      EXPECT_EQ(world_.counted[7], f <= 48 ? f : 48);
      // Seven actors, minus the expirer from frame 33 and the victim from frame 49; each actor
      // left is still on the update list.
      EXPECT_EQ(Pool()->GetActorCount(), 7 - (f > 32) - (f > 48));
      EXPECT_EQ(Pool()->GetUpdateList().Count(), Pool()->GetActorCount());
    } else if (f >= kSwitch) {
      ASSERT_EQ(world_.level, "Second");
      EXPECT_EQ(Pool()->GetActorCount(), 1);
      // The single actor of Second has id 1 and is updated once per step of that level.
      EXPECT_EQ(world_.counted[1], second);
      EXPECT_EQ(Channel::Find(Hash("Lamps")), nullptr);  // its members left with the level
    }
    if (f == kSwitch) {
      EXPECT_EQ(world_.events, (std::vector<std::string>{"Init:First", "Exit", "Init:Second"}));
      // On the switch frame the screen is fully faded out; it is expected to be clear again by the
      // last frame.
      EXPECT_EQ(Process_GetFader(0)->GetAlpha(), 255);
    }
    // Nothing went wrong on the way.
    for (const LogRecord& r : log.records()) ASSERT_NE(r.severity, 'E') << r.text;
    EXPECT_FALSE(log.Contains("inside its own update"));
  }
  EXPECT_TRUE(log.Contains("Go2Level: <Second;the rest is dropped>", 'I'));
  EXPECT_EQ(Process_GetFader(0)->GetAlpha(), 0);
}

}  // namespace
