// Effect actors: the template reader (counted and capped systems, the order
// of the parameter sets), the shared particle pool held by the live effects,
// the systems run together, the frozen off-screen effect, the one-shot
// deactivation and the shots that put an effect in the update list.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/RRandom.h"
#include "engine/render/FrameLists.h"
#include "engine/render/Particle.h"
#include "engine/render/ParticlesSystem.h"
#include "engine/scene/ActorClasses.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/Effect.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/Recorders.h"

namespace {

// Two bursts: set 1 of three facing particles, set 2 of four billboards.
const char* const kTwoSystems =
    "[Fx]\nname id = FxId\n"
    "[Fx_GROUP]\nu8 Mode = 2\n"
    "[Fx_System_1]\nint NumAtom = 3\nfloat LifeTime = 0.25\nbool bCyclic = 0\nu8 PSType = 3\n"
    "[Fx_System_2]\nint NumAtom = 4\nfloat LifeTime = 0.25\nbool bCyclic = 0\nu8 PSType = 0\n"
    "[FxId_System_1]\nint NumAtom = 9\n[FxId_System_2]\nint NumAtom = 9\n";

TEST(EffectTemplate, CountsTheIdsRecordsAndReadsTheSectionsLastFirst) {
  NodeEffect* t = scenetest::ReadEffectTemplate(kTwoSystems);
  EXPECT_EQ(t->Mode, 2);
  ASSERT_EQ(t->GetSystemCount(), 2);
  // Counted on "FxId", read from "Fx": the first set is number 2.
  EXPECT_EQ(t->GetSystemData(0)->NumAtom, 4u);
  EXPECT_EQ(t->GetSystemData(1)->NumAtom, 3u);
  EXPECT_EQ(t->GetSystemData(2), nullptr);
  delete t;

  struct Case {
    const char* what;
    const char* source;
    s32 systems;
    const char* log;  // expected warning, or null
  };
  const Case cases[] = {
      {"a stated count", "[Fx]\n[Fx_GROUP]\ns32 \"Num sys\" = 1\n[Fx_System_1]\nint NumAtom = 5\n", 1, nullptr},
      {"no records", "[Fx]\nname id = FxId\n[Fx_System_1]\nint NumAtom = 5\n", 0,
       "Effect 'Fx - FxId' without particles system!"},
      {"a count above 255", "[Fx]\n[Fx_GROUP]\ns32 \"Num sys\" = 100000\n", 255, "Fx: Num sys 100000 capped at 255"},
      {"a negative count is counted", "[Fx]\nname id = Fx\n[Fx_GROUP]\ns32 \"Num sys\" = -4\n[Fx_System_1]\n", 1,
       "Fx: Num sys -4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogRecorder log;
    t = scenetest::ReadEffectTemplate(c.source);
    EXPECT_EQ(t->GetSystemCount(), c.systems);
    EXPECT_EQ(t->Mode, 1);
    if (c.log) {
      EXPECT_TRUE(log.Contains(c.log, 'W'));
    }
    delete t;
  }
}

// The effect behaviour of these tests: eight states that do nothing.
struct FxData : BehaviorData {};
CBehavior* MakeFx() {
  static const BehaviorTransition stay[] = {{nullptr, -1.0f, -1}};
  static const BehaviorState states[8] = {
      {nullptr, stay, 1, "S0"}, {nullptr, stay, 1, "S1"}, {nullptr, stay, 1, "S2"}, {nullptr, stay, 1, "S3"},
      {nullptr, stay, 1, "S4"}, {nullptr, stay, 1, "S5"}, {nullptr, stay, 1, "S6"}, {nullptr, stay, 1, "S7"}};
  return new CBehavior(states, 8, new FxData);
}

class EffectActorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetParticlePoolHolders(), 0);
    GetRandom().Seed(12345);
  }
  void TearDown() override {
    BlueRoses::FreeRenderCallbacks();
    ParticleScale = 1.0f;
  }
  Effect* Make(scenetest::CurrentPool& cp, const std::string& source = kTwoSystems) {
    return static_cast<Effect*>(cp.pool.CreateActor(scenetest::ReadEffectTemplate(source)));
  }
  scenetest::FrameTime frame{0.125f};
};

TEST_F(EffectActorTest, TheLastEffectFreesThePoolAndTheNextMakesIt) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    {
      scenetest::CurrentPool cp;
      Effect* a = Make(cp);
      Effect* b = Make(cp, "[Fx]\n");  // no systems: still a holder
      EXPECT_EQ(b->GetSystemCount(), 0);
      EXPECT_TRUE(GetParticlePool().IsCreated());
      EXPECT_EQ(GetParticlePoolHolders(), 2);
      EXPECT_EQ(Effect::GetLiveCount(), 2);
      cp.pool.Delete(a);
      EXPECT_EQ(GetParticlePoolHolders(), 1);
      EXPECT_TRUE(GetParticlePool().IsCreated());
    }
    EXPECT_EQ(GetParticlePoolHolders(), 0);
    EXPECT_EQ(Effect::GetLiveCount(), 0);
    EXPECT_FALSE(GetParticlePool().IsCreated());
  }
}

TEST_F(EffectActorTest, RunsItsSystemsTogetherOnlyWhileOnScreen) {
  scenetest::CurrentPool cp;
  Effect* e = Make(cp);
  ASSERT_EQ(e->GetSystemCount(), 2);
  ParticlesSystem* billboards = e->GetSystem(0);
  ParticlesSystem* facing = e->GetSystem(1);
  EXPECT_EQ(e->GetSystem(2), nullptr);
  EXPECT_EQ(billboards->data->PSType, PS_BILLBOARD);
  // Mode 2 emits through the world matrix.
  EXPECT_EQ(billboards->matrix, &e->GetTransform().world);

  // Never drawn: off screen, frozen.
  e->Update();
  e->Update();
  EXPECT_EQ(e->CountParticles(), 0);
  e->Draw();
  EXPECT_TRUE(e->GetFlags() & ACTOR_ON_SCREEN);
  EXPECT_EQ(BlueRoses::GetRenderCallbackCount(), 0);  // no particles to draw yet
  e->GetTransform().transform.scale.Set(2.0f, 1.0f, 1.0f);
  e->Update();
  EXPECT_EQ(ParticleScale, 2.0f);
  EXPECT_EQ(billboards->particles.count, 4);
  EXPECT_EQ(facing->particles.count, 3);
  // The billboards are drawn later in the frame.
  e->Draw();
  EXPECT_EQ(BlueRoses::GetRenderCallbackCount(), 1);

  // Bit 0x4 runs a system, bit 0x1 is switched apart from it.
  e->SetRunning(false);
  EXPECT_EQ(billboards->flags & 0x4, 0);
  e->Clear();
  e->Update();
  EXPECT_EQ(e->CountParticles(), 0);
  e->SetEnabled(true);
  EXPECT_EQ(facing->flags & 0x5, 0x1);
  e->SetEnabled(false);
  e->SetRunning(true);
  EXPECT_EQ(facing->flags & 0x5, 0x4);
  e->Update();
  EXPECT_EQ(e->CountParticles(), 7);
}

TEST_F(EffectActorTest, AOneShotLeavesWhenItsParticlesHaveDied) {
  scenetest::CurrentPool cp;
  Effect* e = Make(cp, "[Fx]\nname id = Fx\n[Fx_System_1]\nint NumAtom = 2\nfloat LifeTime = 0.25\nbool bCyclic = 0\n");
  ASSERT_EQ(e->GetSystemCount(), 1);
  EXPECT_EQ(e->GetSystem(0)->matrix, nullptr);  // mode 1: the effect's own frame
  ASSERT_TRUE(cp.pool.AddActivate(e));
  e->Activate();
  e->effectFlags = EFFECT_ONE_SHOT;
  e->Draw();
  int frames = 0;
  while (e->IsActive() && frames < 20) {
    e->Update();
    ++frames;
  }
  EXPECT_FALSE(e->IsActive());
  EXPECT_GE(frames, 2);
  EXPECT_LE(frames, 4);
  // Without systems it leaves at once.
  Effect* empty = Make(cp, "[Fx]\n");
  empty->Activate();
  empty->effectFlags = EFFECT_ONE_SHOT;
  empty->Draw();
  empty->Update();
  EXPECT_FALSE(empty->IsActive());
}

TEST_F(EffectActorTest, ShotsListTheEffectAndSetTheBehavioursState) {
  scenetest::CleanRegistry registry;
  RegisterAI(MakeFx, Hash("AI_TestFx"), CLASS_EFFECT);
  scenetest::CurrentPool cp;
  std::string source(kTwoSystems);
  source.replace(source.find("name id"), 0, "name bhv = AI_TestFx\n");
  Effect* e = Make(cp, source);
  ASSERT_NE(e->GetBehavior(), nullptr);
  // With a behaviour the systems start with bit 0x1.
  EXPECT_EQ(e->GetSystem(0)->flags & 0x1, 0x1);
  e->EnableBehavior(false, false);
  EXPECT_FALSE(e->IsActive());
  e->Shoot();
  EXPECT_TRUE(e->IsActive());
  EXPECT_TRUE(e->GetBehavior()->IsRunning());
  EXPECT_EQ(e->GetBehavior()->GetCurrent(), EFFECT_STATE_SHOOT);
  e->ShootOnce();
  EXPECT_EQ(e->GetBehavior()->GetCurrent(), EFFECT_STATE_SHOOT_ONCE);
  e->Restart();
  EXPECT_EQ(e->GetBehavior()->GetCurrent(), 1);
  s32 listed = 0;
  for (ActorListNode* n = cp.pool.GetUpdateList().First(); n; n = n->next) listed += n->actor == e;
  EXPECT_EQ(listed, 1);
}

// The game's state requests: each enables the behaviour and sets its state
// without touching the behaviour's timer; the timed shot sets the actor's
// timer first. A stopped behaviour runs again, none means nothing happens.
TEST_F(EffectActorTest, StateRequestsEnableTheBehaviourAndKeepItsTimer) {
  scenetest::CleanRegistry registry;
  RegisterAI(MakeFx, Hash("AI_TestFx"), CLASS_EFFECT);
  scenetest::CurrentPool cp;
  std::string source(kTwoSystems);
  source.replace(source.find("name id"), 0, "name bhv = AI_TestFx\n");
  Effect* e = Make(cp, source);
  CBehavior* b = e->GetBehavior();
  ASSERT_NE(b, nullptr);
  const struct {
    const char* what;
    void (*request)(Effect*);
    u8 state;
    f32 userTime;  // negative: unchanged
  } cases[] = {
      {"generation on", [](Effect* x) { x->EnableGeneration(true); }, EFFECT_STATE_ENABLE_GENERATION, -1.0f},
      {"generation off", [](Effect* x) { x->EnableGeneration(false); }, EFFECT_STATE_DISABLE_GENERATION, -1.0f},
      {"timed shot", [](Effect* x) { x->TimedShoot(2.5f); }, EFFECT_STATE_TIMED_SHOOT, 2.5f},
      {"disable actor", [](Effect* x) { x->DisableActor(); }, EFFECT_STATE_DISABLE_ACTOR, -1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    e->userTime = 0.75f;
    b->SetState(0);
    e->EnableBehavior(false, false);
    e->Update();  // not running: no step, the timer stays
    for (int i = 0; i < 3; ++i) {
      e->EnableBehavior(true, false);
      e->Update();
    }
    e->EnableBehavior(false, false);
    const f32 timer = b->GetTimer();
    ASSERT_GT(timer, 0.0f);
    c.request(e);
    EXPECT_TRUE(b->IsRunning());
    EXPECT_EQ(b->GetCurrent(), c.state);
    EXPECT_EQ(b->GetTimer(), timer);
    EXPECT_EQ(e->userTime, c.userTime < 0.0f ? 0.75f : c.userTime);
  }
  // Without a behaviour a request changes nothing but the timer it sets.
  Effect* bare = Make(cp);
  ASSERT_EQ(bare->GetBehavior(), nullptr);
  bare->TimedShoot(1.0f);
  bare->EnableGeneration(true);
  bare->DisableActor();
  EXPECT_EQ(bare->userTime, 1.0f);
  EXPECT_FALSE(bare->IsActive());
}

}  // namespace
