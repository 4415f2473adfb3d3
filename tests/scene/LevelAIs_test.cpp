// The engine's layer, sound, effect and level behaviours, and the
// registration of every engine behaviour group.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Hash.h"
#include "engine/device/AudioOutput.h"
#include "engine/device/Mixer.h"
#include "engine/device/RSound.h"
#include "engine/render/ParticlesSystem.h"
#include "engine/scene/Effect.h"
#include "engine/scene/Sound.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/LevelAIs.h"
#include "engine/scene/ProcessManager.h"
#include "tests/scene/EngineAIsTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"

using aitest::AiLevel;

namespace {

// The names of a class's list, in order.
std::vector<std::string> Names(u32 classId) {
  std::vector<std::string> out;
  // Walks the list for the class from its head along next, so the names come back in the order the
  // list holds them; a class with nothing registered gives an empty vector.
  for (AiListNode* n = GetAiLists()[classId].head; n; n = n->next) out.push_back(n->name.GetName());
  return out;
}

// Each class's list must match its expected names exactly, in count and in order; each named
// behaviour is then built through GetAI to show it has at least one state and a data object.
TEST(EngineAIs, EveryGroupRegistersInItsClassList) {
  AiLevel level;  // registers the engine's behaviours
  const struct {
    u32 classId;
    std::vector<std::string> names;
  } lists[] = {
      {CLASS_ENTITY, {"AI_TestAnim", "AiEntityBonus", "AiEntityRotate", "AI_FollowPath", "Animations Trigger"}},
      {CLASS_SWITCH, {"SWITCH_OCCLUDER"}},
      {CLASS_CAMERA,
       {"CameraGoTo", "CameraAI_Static", "CameraStaticGoTo", "CameraDynamic", "CameraDynamicFP", "CameraFollowPath",
        "CameraSequence", "Camera2D", "CameraFade", "CameraFlyMode"}},
      {CLASS_GENERIC, {"AI_BlinkParent", "AI_HideMeOnStart"}},
      {CLASS_EFFECT, {"AI_ParticlesEffect"}},
      {CLASS_SOUND, {"Random", "Random No Repetition"}},
      {CLASS_LAYER, {"AI_LayerNone"}},
      {ACTOR_CLASS_LEVEL, {}},  // the level behaviours are not registered
  };
  // The class id is streamed into a failing list comparison so the message shows which class
  // differs.
  for (const auto& l : lists) {
    EXPECT_EQ(Names(l.classId), l.names) << l.classId;
    for (const std::string& name : l.names) {
      // GetAI looks the behaviour up by the hash of its name within the given class and returns a
      // new object, which this test owns and deletes.
      CBehavior* b = GetAI(Hash(name.c_str()), l.classId);
      ASSERT_NE(b, nullptr) << name;
      EXPECT_GT(b->GetStateCount(), 0) << name;
      EXPECT_NE(b->GetData(), nullptr) << name;
      delete b;
    }
  }
  // The level behaviours are added only by this call, so the empty ACTOR_CLASS_LEVEL list checked
  // above and the two names checked here together show that RegisterLevelAIs is what fills it.
  RegisterLevelAIs();
  EXPECT_EQ(Names(ACTOR_CLASS_LEVEL), (std::vector<std::string>{"AiProcessDummy", "AiProcessTestAnim"}));
}

TEST(LevelAIs, LayerNoneStopsItself) {
  AiLevel level;
  // One layer, id 1, running AI_LayerNone; the behaviour must be running straight after the load.
  ASSERT_TRUE(level.Load("[LEVEL]\nint N_Layer = 1\n[Layer_0]\nid _id = 1\nname bhv = AI_LayerNone\n"));
  Actor* layer = level.ById(1);
  ASSERT_NE(layer, nullptr);
  ASSERT_TRUE(layer->GetBehavior() && layer->GetBehavior()->IsRunning());
  // One frame is enough: the behaviour stops itself on its first step, while the layer actor stays
  // active.
  level.Frames(1);
  EXPECT_FALSE(layer->GetBehavior()->IsRunning());
  EXPECT_TRUE(layer->IsActive());
}

// A level behaviour stepped as the level process steps it: the current
// screen's slot owns it; the pool is the current one.
class LevelBehaviour : public ::testing::Test {
 protected:
  // Saves the current pool and the current slot's behaviour before switching to this fixture's
  // pool, so TearDown can restore both.
  void SetUp() override {
    savedPool_ = Process_GetCurPool();
    Process_SetCurPool(&level_.Pool());
    savedBehavior_ = Process_GetBehavior(PROCESS_SELECT_CURRENT);
  }
  // The slot's old behaviour is put back before ours is deleted, so the slot never points at a
  // deleted behaviour; the pool is restored last.
  void TearDown() override {
    Process_SetBehavior(savedBehavior_, PROCESS_SELECT_CURRENT);
    delete behavior_;
    Process_SetCurPool(savedPool_);
  }
  // Takes ownership of b (TearDown deletes it), marks it running and installs it in the current
  // slot, as the level process would.
  CBehavior* Start(CBehavior* b) {
    behavior_ = b;
    b->SetRunning(true);
    Process_SetBehavior(b, PROCESS_SELECT_CURRENT);
    return b;
  }
  // Runs the transitions against the current slot only while the behaviour still runs, so steps
  // after it stops do nothing; Step(50) on a behaviour that stops early is harmless.
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i)
      if (behavior_->IsRunning()) behavior_->ElaborateTransitions(Process_GetSlot(PROCESS_SELECT_CURRENT));
  }

  AiLevel level_;
  CBehavior* behavior_ = nullptr;

 private:
  NodePool* savedPool_ = nullptr;
  CBehavior* savedBehavior_ = nullptr;
};

// Fifty steps show the dummy settles in state 1 and keeps running rather than stopping or moving
// on.
TEST_F(LevelBehaviour, ProcessDummyStaysInItsSecondState) {
  CBehavior* b = Start(MakeProcessDummyAI());
  Step(50);
  EXPECT_EQ(b->GetCurrent(), 1);
  EXPECT_STREQ(b->GetStateName(b->GetCurrent()), "AI_DUMMYA");
  EXPECT_TRUE(b->IsRunning());
}

TEST_F(LevelBehaviour, ProcessTestAnimKeepsTheFirstEntityAndCamera) {
  // Generics 1 (AI_BlinkParent) and 2, entities 3 (AiEntityRotate) and 4, and camera 5
  // (CameraGoTo).
  ASSERT_TRUE(level_.Load(
      "[LEVEL]\nint N_Generic = 2\nint N_Entity = 2\nint N_Camera = 1\n"
      "[Generic_0]\nid _id = 1\nname bhv = AI_BlinkParent\n[Generic_1]\nid _id = 2\n"
      "[Entity_0]\nid _id = 3\nname bhv = AiEntityRotate\n[Entity_1]\nid _id = 4\n"
      "[Camera_0]\nid _id = 5\nname bhv = CameraGoTo\n"));
  // Every actor is activated and its behaviour disabled first, so any change seen after the step
  // comes from AiProcessTestAnim alone.
  for (ActorListNode* n = level_.Pool().GetUpdateList().First(); n; n = n->next) {
    n->actor->Activate();
    n->actor->EnableBehavior(false, false);
  }
  CBehavior* b = Start(MakeProcessTestAnimAI());
  // After one step: every generic and the second entity are inactive, entity 3 and camera 5 stay
  // active, the camera's behaviour runs again but the entity's does not, and the test behaviour
  // has stopped.
  Step();
  EXPECT_FALSE(b->IsRunning());
  EXPECT_FALSE(level_.ById(1)->IsActive());
  EXPECT_FALSE(level_.ById(2)->IsActive());
  EXPECT_FALSE(level_.ById(4)->IsActive());
  EXPECT_TRUE(level_.ById(3)->IsActive());
  EXPECT_TRUE(level_.ById(5)->IsActive());
  EXPECT_TRUE(level_.Pool().GetUpdateList().Contains(level_.ById(5)));
  ASSERT_NE(level_.ById(5)->GetBehavior(), nullptr);
  EXPECT_TRUE(level_.ById(5)->GetBehavior()->IsRunning());
  EXPECT_FALSE(level_.ById(3)->GetBehavior()->IsRunning());
}

TEST_F(LevelBehaviour, ProcessTestAnimWithoutEntityOrCameraStops) {
  // A camera and no entity: the missing entity is logged as an error, no camera error appears, the
  // behaviour stops, and the camera stays active.
  ASSERT_TRUE(level_.Load("[LEVEL]\nint N_Camera = 1\n[Camera_0]\nid _id = 5\n"));
  LogRecorder log;
  CBehavior* b = Start(MakeProcessTestAnimAI());
  Step();
  EXPECT_FALSE(b->IsRunning());
  EXPECT_TRUE(log.Contains("AiProcessTestAnim: actor Entity not found, AI will be disabled", 'E'));
  EXPECT_FALSE(log.Contains("actor Camera not found"));
  EXPECT_TRUE(level_.ById(5)->IsActive());
}

// ---- sound behaviours ----------------------------------------------------------

// The sound engine on the offline output with the sfxc samples (tick, beep,
// chirp) and the engine's behaviours registered.
class SoundAIs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data root comes first so the fixture samples can be found; the mixer is reset and the
    // offline output selected before RSound::Init.
    root_.emplace(DataRootScope::Fixture("sound"));
    Mixer_Reset();
    Output_Select(AudioOutputKind::Offline);
    RSound::Init(1);
  }
  void TearDown() override {
    // The level and its sound actors go before the sounds are released and RSound shut down; the
    // mixer reset and data root come last, mirroring SetUp.
    level_.reset();
    RSound::ReleaseAll();
    RSound::Shutdown();
    Mixer_Reset();
    root_.reset();
  }
  // A sound of the three samples with the given weights and behaviour.
  Sound* Make(const char* bhv, const std::vector<u32>& weights) {
    // Entry i names sample i mod 3 and takes weights[i] as its parameter; for example {1, 1, 2}
    // gives SFX_0 tick 1, SFX_1 beep 1 and SFX_2 chirp 2, and a fourth weight would name tick
    // again.
    static const char* const kNames[3] = {"tick", "beep", "chirp"};
    std::string keys = "[Snd]\nname bhv = " + std::string(bhv) + "\nu8 sndStatus = 1\nint nSfx = " +
                       std::to_string(weights.size()) + "\n";
    for (size_t i = 0; i < weights.size(); ++i)
      keys += "name SFX_" + std::to_string(i) + "_id = " + kNames[i % 3] + "\ns32 SFX_" + std::to_string(i) +
              "_param = " + std::to_string(weights[i]) + "\n";
    RDb store;
    EXPECT_TRUE(scenetest::LoadStore(store, keys, 16));
    NodeEvent* t = NodeEvent::Create(CLASS_SOUND);
    NodeEvent::Read(t, store, "Snd", CLASS_SOUND, "tmpl");
    // The template's refCount is set to 1 before the pool makes an actor from it.
    t->refCount = 1;
    // The level is created on the first call only, so every sound made in one test shares one
    // pool.
    if (!level_) level_.emplace();
    return static_cast<Sound*>(level_->Pool().CreateActor(t));
  }
  // One pick: the behaviour from its start, stepped once.
  static s8 Pick(Sound* s) {
    // Setting the running flag and restarting from the first state runs exactly one pick; lastSfx
    // then holds the picked index, or -1 when nothing was picked.
    CBehavior* b = s->GetBehavior();
    b->SetRunning(true);
    b->Restart(s);
    EXPECT_FALSE(b->IsRunning());  // it disables itself
    return s->GetSoundTemplate()->lastSfx;
  }

  std::optional<DataRootScope> root_;
  std::optional<AiLevel> level_;
};

TEST_F(SoundAIs, RandomPicksByWeight) {
  // A fixed seed makes the draw sequence the same on each run, so the 0.03 tolerances below cannot
  // fail by chance.
  aitest::SeededRandom seeded(77);
  const struct {
    std::vector<u32> weights;
    std::vector<f32> shares;
  } cases[] = {
      // r = (draw x (W - 1) + 32768) >> 16 rounds: the ends of 0 .. W - 1
      // are half as likely, so weights 1, 1, 2 give 1/6, 1/3 and 1/2.
      {{1, 1, 2}, {1.0f / 6, 1.0f / 3, 0.5f}},
      {{0, 5, 0}, {0.0f, 1.0f, 0.0f}},
      {{3}, {1.0f}},
      {{100, 100, 100}, {1.0f / 3, 1.0f / 3, 1.0f / 3}},
  };
  // Zero weights must never be picked ({0, 5, 0} gives the middle entry every time), and a single
  // entry is always picked.
  for (const auto& c : cases) {
    Sound* s = Make("Random", c.weights);
    ASSERT_NE(s->GetBehavior(), nullptr);
    std::vector<int> counts(c.weights.size(), 0);
    // 4000 draws per case; each observed share must lie within 0.03 of the expected share.
    const int draws = 4000;
    for (int i = 0; i < draws; ++i) {
      const s8 picked = Pick(s);
      ASSERT_GE(picked, 0);
      ASSERT_LT(picked, static_cast<s8>(c.weights.size()));
      ++counts[static_cast<size_t>(picked)];
    }
    for (size_t i = 0; i < counts.size(); ++i)
      EXPECT_NEAR(static_cast<f32>(counts[i]) / draws, c.shares[i], 0.03f) << c.weights.size() << " " << i;
  }
}

TEST_F(SoundAIs, RandomWithoutWeightsPicksNothing) {
  // Weights that add up to zero: the pick is -1 and a warning is logged.
  Sound* s = Make("Random", {0, 0});
  LogRecorder log;
  EXPECT_EQ(Pick(s), -1);
  EXPECT_TRUE(log.Contains("no sample picked", 'W'));
}

TEST_F(SoundAIs, RandomNoRepetitionAvoidsTheLastPick) {
  aitest::SeededRandom seeded(78);
  Sound* s = Make("Random No Repetition", {1, 1, 1});
  // Over 300 further picks among three equal weights, no pick ever repeats the one before it.
  s8 last = Pick(s);
  for (int i = 0; i < 300; ++i) {
    const s8 picked = Pick(s);
    ASSERT_NE(picked, last) << i;
    last = picked;
  }
  // One entry: the first pick (the actor's first step) differs from none;
  // then seven draws give the entry in use and the eighth is taken, logged.
  LogRecorder log;
  Sound* one = Make("Random No Repetition", {10});
  // Creating the actor already ran one pick, so lastSfx is 0 before Pick is called; with no
  // earlier pick there was nothing to avoid, and no retry message was logged.
  EXPECT_EQ(one->GetSoundTemplate()->lastSfx, 0);
  EXPECT_FALSE(log.Contains("Cannot avoid"));
  EXPECT_EQ(Pick(one), 0);
  EXPECT_TRUE(log.Contains("Cannot avoid double Random repetition (8 pass)...!!!", 'I'));
}

// ---- the particle behaviour -----------------------------------------------------

// An effect of one particle system with the particle behaviour.
Effect* MakeEffect(AiLevel& level) {
  RDb store;
  // One system of 5 atoms with a one-second lifetime; the actor is added for activation so that
  // Frames steps its behaviour.
  EXPECT_TRUE(scenetest::LoadStore(
      store, "[Fx]\nname id = Fx\nname bhv = AI_ParticlesEffect\n[Fx_System_1]\nint NumAtom = 5\nfloat LifeTime = 1\n"));
  NodeEvent* t = NodeEvent::Create(CLASS_EFFECT);
  NodeEvent::Read(t, store, "Fx", CLASS_EFFECT, "fx");
  t->refCount = 1;
  Effect* e = static_cast<Effect*>(level.Pool().CreateActor(t));
  EXPECT_EQ(e->GetSystemCount(), 1);
  level.Pool().AddActivate(e);
  return e;
}

// Bit 0x1 is the particle code's stop bit.
bool Generating(const Effect* e) { return (e->GetSystem(0)->flags & PS_STOPPED) == 0; }

// After the first frame the behaviour rests in PARTICLES_IDLE; each case sets a state, runs one
// frame, and expects idle again with the generation state listed.
TEST(ParticlesEffectAI, StatesActOnceAndReturnToIdle) {
  AiLevel level;
  Effect* e = MakeEffect(level);
  ASSERT_NE(e->GetBehavior(), nullptr);
  level.Frames(1);
  EXPECT_EQ(AiLevel::State(e), PARTICLES_IDLE);
  const struct {
    u32 state;
    bool generating;  // afterwards
  } cases[] = {
      // 2 clears the stop bit, 3 and 7 set it; the others leave it.
      {PARTICLES_ENABLEGENERATION, true}, {PARTICLES_DISABLEGENERATION, false}, {PARTICLES_ENABLEGENERATION, true},
      {PARTICLES_DISABLE_ACTOR, false},   {PARTICLES_RESTART, false},           {PARTICLES_SHOOT, false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(e->SetBehaviorState(c.state));
    level.Frames(1);
    EXPECT_EQ(AiLevel::State(e), PARTICLES_IDLE) << c.state;
    EXPECT_EQ(Generating(e), c.generating) << c.state;
  }
  // No state in the cases above sets EFFECT_ONE_SHOT; only PARTICLES_SHOOT_ONCE does.
  EXPECT_EQ(e->effectFlags & EFFECT_ONE_SHOT, 0u);
  ASSERT_TRUE(e->SetBehaviorState(PARTICLES_SHOOT_ONCE));
  level.Frames(1);
  EXPECT_EQ(AiLevel::State(e), PARTICLES_IDLE);
  EXPECT_NE(e->effectFlags & EFFECT_ONE_SHOT, 0u);
}

TEST(ParticlesEffectAI, TimedShotGeneratesForTheActorsTimer) {
  AiLevel level;
  Effect* e = MakeEffect(level);
  ASSERT_FALSE(Generating(e));  // an effect with a behaviour starts stopped
  // The timed shot lasts for the actor's userTime, here 2.0 s.
  e->userTime = 2.0f;
  ASSERT_TRUE(e->SetBehaviorState(PARTICLES_TIMEDSHOOT));
  int frames = 0;
  // Frames run until the state leaves PARTICLES_TIMEDSHOOT, capped at 400 so a state that never
  // ends cannot hang the test; for as long as it stays, the system must be generating.
  while (AiLevel::State(e) == PARTICLES_TIMEDSHOOT && frames < 400) {
    level.Frames(1);
    ++frames;
    if (AiLevel::State(e) == PARTICLES_TIMEDSHOOT) {
      ASSERT_TRUE(Generating(e)) << frames;
    }
  }
  EXPECT_EQ(frames, 128);  // 2.0 s of 1/64 s frames
  EXPECT_EQ(AiLevel::State(e), PARTICLES_IDLE);
  EXPECT_FALSE(Generating(e));
  // Five more frames show the system does not start generating again by itself.
  level.Frames(5);
  EXPECT_FALSE(Generating(e));
}

}  // namespace
