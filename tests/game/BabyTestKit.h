#pragma once
// A room of the content with its baby, for the tests of the baby's and the
// rooms' behaviours without a display: the game object on the game's test
// root, one screen, the renderer's camera and the touch point of
// GameAiTestKit.h, a scripted recogniser, and the content's room level
// loaded as the level process loads it (the level behaviour started; the
// baby of the phase's set takes its first step at the first frame). Steps
// of the baby run its behaviour alone; its animation's end is set on its
// timeline's state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Behavior.h"
#include "engine/scene/Entity.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/REventTable.h"
#include "game/behaviours/BabyAI.h"
#include "game/behaviours/BabyAnims.h"
#include "game/behaviours/SpecialBabyAIs.h"
#include "game/model/GameState.h"
#include "tests/game/GameAiTestKit.h"
#include "tests/game/GameStateFixture.h"
#include "tests/scene/GameInfoTestKit.h"

namespace babytest {

// What the baby's voice reaction reads, scripted for the scope.
class ScriptedVoice {
 public:
  ScriptedVoice() {
    self() = this;
    BabyVoice v;
    v.recogState = [] { return self()->result; };
    v.matchIndex = [] { return self()->match; };
    v.voiceLevel = [] { return self()->level; };
    v.isYell = [] { return self()->level >= 1000 && self()->level <= 7000; };
    v.isBlow = [] { return self()->level > 7000; };
    SetBabyVoice(&v);
  }
  ~ScriptedVoice() {
    SetBabyVoice(nullptr);
    self() = nullptr;
  }
  ScriptedVoice(const ScriptedVoice&) = delete;
  ScriptedVoice& operator=(const ScriptedVoice&) = delete;

  u8 result = 16;
  u8 match = 255;
  u16 level = 0;

 private:
  static ScriptedVoice*& self() {
    static ScriptedVoice* s = nullptr;
    return s;
  }
};

class BabyRoom : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBabyAnimState();
    ResetSpecialBabyState();
    game.reset(new gamestate_test::GameScope({"-lang", "en"}, root.c_str()));
  }
  void TearDown() override {
    if (game) (*game)->UnloadLevel();
    game.reset();
    // A level change a behaviour asked for ends with the test: the slot is
    // left idle, as a fresh start leaves it.
    Process_GetSlot(0)->Init(0);
    ResetBabyAnimState();
    ResetSpecialBabyState();
  }

  GameState& G() { return **game; }

  // Loads a room of the content at a phase; the baby actor.
  Entity* Load(const char* level, s32 phase = 0) {
    G().Baby().SetPhase(phase);
    // The first level enters through the screen's slot (a slot that never
    // ran switches at once), so later requests of the behaviours go through
    // its fades; later levels load directly, as the level process does.
    ProcessSlot* slot = Process_GetSlot(PROCESS_SELECT_CURRENT);
    if (slot->GetChangeState() == PROCESS_NEVER_RAN)
      EXPECT_EQ(1, Go2Level(level, PROCESS_SELECT_CURRENT, 0, PROCESS_FADE_IN_TIME)) << level;
    else
      EXPECT_EQ(1, G().OnLevelLoaded(level)) << level;
    camera.Reset();  // the level's load moves the renderer's view
    Actor* baby = G().GetBabyActor();
    return baby && baby->IsEntity() ? static_cast<Entity*>(baby) : nullptr;
  }
  // The index of the animation the baby shows (-1 none).
  static s32 Playing(const Entity* baby) {
    for (s32 i = 0; i < baby->GetTableCount(); ++i)
      if (baby->GetTable(i) == baby->GetTimeline()) return i;
    return -1;
  }
  // The index an id maps to now.
  static s32 IndexOf(s32 id) { return MapBabyAnim(id); }
  // The current animation ends (its timeline reports it).
  static void EndAnimation(Entity* baby) {
    baby->SetTimelineState(static_cast<u8>(baby->GetTimelineState() | EVT_ENDED));
  }
  // The animation goes on from its start.
  static void StillPlaying(Entity* baby) {
    baby->SetTimelineState(static_cast<u8>(baby->GetTimelineState() & ~(EVT_ENDED | 0x0F)));
    if (REvent* track = ImportedTrack(baby)) track->time = 0.0f;
  }
  // The scene animation reaches its last key (and the timeline its end).
  static void FinishAnimation(Entity* baby) {
    EndAnimation(baby);
    if (REvent* track = ImportedTrack(baby)) track->time = static_cast<f32>(track->TimeAt(track->count - 1));
  }
  // The node-rotation track of the scene animation the timeline plays.
  static REvent* ImportedTrack(const Entity* baby) {
    const REventTable* t = baby->GetTimeline();
    REvent* track = t && t->next ? t->next->FindEvent(EvtNodeRot) : nullptr;
    return track && track->count ? track : nullptr;
  }
  // One step of the baby's behaviour (not its timeline).
  static void Step(Actor* baby) { baby->GetBehavior()->ElaborateTransitions(baby); }
  static BabyAIData& Data(Actor* baby) { return *BabyAIData::Of(baby); }
  static u8 State(const Actor* baby) { return baby->GetBehavior()->GetCurrent(); }
  static void SetStat(GameState& g, s32 index, s32 value) {
    g.Baby().Stats().Change(index, value - g.Baby().Stats().Get(index), 0);
  }
  // The centred screen point of the baby's body (its torso square).
  static void BabyPoint(const Actor* baby, s32 out[2]) {
    const f32* t = baby->GetTransform().world.t;
    gameai::CameraScope::Project(t[0] - 12.0f, t[1], t[2], out);
  }

  // The near view (the menus' zoom) on or off; the level's first camera
  // becomes the game's camera for it, the test's view stays.
  void NearView(bool on) {
    if (!G().GetCamera()) {
      NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
      Actor* cam = pool ? pool->FindFirstByClass(CLASS_CAMERA) : nullptr;
      ASSERT_NE(nullptr, cam);
      G().SetCamera(cam, CAMERA_MODE_KEEP);
      G().UpdateCamera();
    }
    if ((G().GetNearView() != 0) != on) G().ToggleBabyCamera();
    camera.Reset();
    ASSERT_EQ(on, G().GetNearView() != 0);
  }

  // The game's data root: a fixture's name or an absolute path (set before
  // SetUp).
  std::string root = "gameroot";
  gametest::Screens screens;
  gameai::CameraScope camera;
  gameai::TouchDriver touch;
  std::unique_ptr<gamestate_test::GameScope> game;
};

}  // namespace babytest
