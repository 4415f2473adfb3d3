#pragma once
// The mini-game tests' rig: the game object on the game root (its
// behaviours registered), one screen slot, a level of props compiled from
// source text into the slot's pool, a mini-game process set as the slot's
// level behaviour, the renderer's camera over a 640 x 480 screen and the
// touch point fed frame by frame. Frame() runs what the level process runs:
// the process's step, then the pool's update. Tilt comes from a held touch
// (RMotion::Update after each touch update).
//
// Scenes come from the game root's "/objects": "mg_square" (16 x 16,
// centred), "mg_square2" (the same with a second node).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/scene/LevelData.h"
#include "engine/core/RTimer.h"
#include "engine/device/Touch.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Menu.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/AI_Process.h"
#include "game/model/GameState.h"
#include "tests/game/GameAiTestKit.h"
#include "tests/game/GameStateFixture.h"
#include "tests/scene/GameInfoTestKit.h"
#include "tests/scene/SceneTestKit.h"

namespace minigametest {

using gameai::kDt;

// The levels the screen is asked to go to (recorded, not loaded).
inline std::vector<std::string>& Entered() {
  static std::vector<std::string> levels;
  return levels;
}
inline void RecordLevel() {
  const uintptr_t p = Process_GetParam(PROCESS_SELECT_CURRENT);
  Entered().push_back(p && p != PROCESS_NO_PARAM ? reinterpret_cast<const char*>(p) : "?");
}
inline void NoStep() {}

class Rig {
 public:
  explicit Rig(std::vector<std::string> words = {"-lang", "en"}) : game_(std::move(words)) {
    static const GenericProcessHooks record = {RecordLevel, NoStep, NoStep, nullptr, NoStep};
    savedHooks_ = Process_SetGenericHooks(&record);
    Entered().clear();
    Process_SetPool(&pool_, PROCESS_SELECT_CURRENT);
    saved_ = NodePool::GetCurrent();
    NodePool::SetCurrent(&pool_);
    RMotion::DisableTilt();
  }
  ~Rig() {
    if (level_) {
      Process_SetLevelData(nullptr, PROCESS_SELECT_CURRENT);
      level_.reset();
    }
    if (CBehavior* b = Process_GetBehavior(PROCESS_SELECT_CURRENT)) {
      Process_SetBehavior(nullptr, PROCESS_SELECT_CURRENT);
      delete b;
    }
    game_->SetBabyActor(nullptr);
    pool_.Clear();
    Process_SetPool(nullptr, PROCESS_SELECT_CURRENT);
    NodePool::SetCurrent(saved_);
    RMotion::DisableTilt();
    Process_SetGenericHooks(savedHooks_);
    Entered().clear();
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  GameState& G() { return *game_; }

  // The level's actors (revision 20 text, "[LEVEL]" with its counts).
  bool Load(const std::string& text) {
    RDb store;
    if (!scenetest::LoadStore(store, text, 20, "mglevel")) return false;
    const bool ok = pool_.Load(store, "mglevel");
    for (Actor* a = pool_.GetFirstActor(); a; a = NodePool::GetNextActor(a)) {
      a->GetTransform().UpdateWorld();
      if (a->GetBehavior()) a->GetBehavior()->SetRunning(true);
    }
    return ok;
  }
  // The game root's level of that name (the content's, compiled) into the
  // rig's pool, as Load does with source text.
  bool LoadContent(const char* name) {
    RDb store;
    RFile::PushDir(false);
    RFile::ChangeDir("/levels", false);
    const bool read = store.Load(name);
    RFile::PopDir(false);
    if (!read) return false;
    const bool ok = pool_.Load(store, name);
    for (Actor* a = pool_.GetFirstActor(); a; a = NodePool::GetNextActor(a)) {
      a->GetTransform().UpdateWorld();
      if (a->GetBehavior()) a->GetBehavior()->SetRunning(true);
    }
    return ok;
  }
  // The process becomes the slot's running level behaviour and takes its
  // first step (as a level load does).
  template <class P>
  P* Start(CBehavior* process) {
    if (CBehavior* old = Process_GetBehavior(PROCESS_SELECT_CURRENT)) delete old;
    Process_SetBehavior(process, PROCESS_SELECT_CURRENT);
    process->SetState(0);
    process->SetRunning(true);
    process->ElaborateTransitions(Process_GetSlot(PROCESS_SELECT_CURRENT));
    return static_cast<P*>(process->GetData());
  }
  // The slot runs a level of that name (the game root's level, read into a
  // pool of its own): the process's restarts ask for it again.
  void NameLevel(const char* name) {
    NodePool scratch;
    NodePool::SetCurrent(&scratch);
    level_.reset(new LevelData);
    RFile::PushDir(false);
    RFile::ChangeDir("/levels", false);
    EXPECT_EQ(1, level_->Load(name)) << name;
    RFile::PopDir(false);
    scratch.Clear();
    NodePool::SetCurrent(&pool_);
    Process_SetLevelData(level_.get(), PROCESS_SELECT_CURRENT);
  }
  // Levels asked for since the rig started.
  const std::vector<std::string>& Levels() const { return Entered(); }
  CBehavior* Process() const { return Process_GetBehavior(PROCESS_SELECT_CURRENT); }
  u8 State() const { return Process() ? Process()->GetCurrent() : 0xFF; }

  // One frame: the touch (held at a centred point, or lifted), the tilt,
  // the process, the pool.
  void Frame(s32 x, s32 y, bool down, f32 dt = kDt) {
    touch_.Frame(x, y, down, dt);
    RMotion::Update();
    Step();
  }
  void Idle(f32 dt = kDt) {
    touch_.Up(dt);
    RMotion::Update();
    Step();
  }
  void Idle(s32 frames, f32 dt) {
    for (s32 i = 0; i < frames; ++i) Idle(dt);
  }
  // A tap at a point: pressed for one frame, then lifted.
  void Tap(s32 x, s32 y) {
    Frame(x, y, true);
    Idle();
  }
  // The screens' faders advanced by each frame's time before the process
  // runs, as the host does (off unless asked for).
  void HostFaders(bool on) { faders_ = on; }
  // Runs the process and the pool without touching the touch point.
  void Step() {
    if (faders_) Process_UpdateFaders(RTimer::frameTime);
    if (CBehavior* b = Process())
      if (b->IsRunning()) b->ElaborateTransitions(Process_GetSlot(PROCESS_SELECT_CURRENT));
    pool_.Update();
  }

  Actor* ById(u32 id) { return pool_.FindById(id); }
  NodePool& Pool() { return pool_; }
  static bool Hidden(const Actor* a) { return (a->GetFlags() & ACTOR_HIDDEN) != 0; }
  static u8 StateOf(const Actor* a) { return a && a->GetBehavior() ? a->GetBehavior()->GetCurrent() : 0xFF; }
  static bool Running(const Actor* a) { return a && a->GetBehavior() && a->GetBehavior()->IsRunning(); }
  // The centred screen point of a world point.
  static void Project(f32 x, f32 y, f32 z, s32 out[2]) { gameai::CameraScope::Project(x, y, z, out); }
  // The centred screen point of an actor.
  static void On(Actor* a, s32 out[2]) {
    a->GetTransform().UpdateWorld();
    f32 p[3];
    a->GetTransform().GetWorldPosition(p);
    Project(p[0], p[1], p[2], out);
  }

 private:
  gametest::Screens screens_;
  gamestate_test::GameScope game_;
  NodePool pool_;
  NodePool* saved_ = nullptr;
  const GenericProcessHooks* savedHooks_ = nullptr;
  std::unique_ptr<LevelData> level_;
  bool faders_ = false;
  gameai::CameraScope camera_;
  gameai::TouchDriver touch_;
};

// A menu of the test levels: screen-space, an image, a behaviour.
inline std::string MenuSection(s32 index, u32 id, const char* bhv, s32 x, s32 y, s32 menuId, u32 parent = 0) {
  std::string s = "[Menu_" + std::to_string(index) + "]\nid _id = " + std::to_string(id) +
                  "\nu16 flag = 0x80\n29 Pos = " + std::to_string(x) + " " + std::to_string(y) +
                  " 0\nbool bImage = 1\nname MeshName = b_icon\ns8 MenuID = " + std::to_string(menuId) + "\n";
  if (bhv) s += std::string("name bhv = \"") + bhv + "\"\n";
  if (parent) s += "id superID = " + std::to_string(parent) + "\n";
  return s;
}

// A prop: the test square at a world point (a private scene), a behaviour.
inline std::string PropSection(s32 index, u32 id, const char* bhv, f32 x, f32 y, f32 z, u32 parent = 0,
                        const char* scene = "mg_square", const char* extra = "") {
  std::string s = "[Entity_" + std::to_string(index) + "]\nid _id = " + std::to_string(id) + "\nname id = " + scene +
                  "\nu16 flag = 0x200\n29 Pos = " + std::to_string(x) + " " + std::to_string(y) + " " +
                  std::to_string(z) + "\n";
  if (bhv) s += std::string("name bhv = \"") + bhv + "\"\n";
  if (parent) s += "id superID = " + std::to_string(parent) + "\n";
  return s + extra;
}

inline std::string LevelHead(s32 entities, s32 menus) {
  return "[LEVEL]\nint N_Entity = " + std::to_string(entities) + "\nint N_Menu = " + std::to_string(menus) + "\n";
}

// A scrub across a point: n frames moving dx pixels a frame (at 1/64 s, 10
// pixels a frame is 640 px/s) over it, the touch held, centred on the point.
inline void Scrub(Rig& rig, const s32 at[2], s32 frames, s32 dx = 10) {
  rig.Frame(at[0] - dx, at[1], true);
  for (s32 i = 0; i < frames; ++i) rig.Frame(at[0] + ((i & 1) ? -dx : dx), at[1], true);
  rig.Idle();
}

}  // namespace minigametest
