#pragma once
// Helpers of the game object's and the level process's tests: a data root
// whose "/levels" folder holds stores compiled from source text, the slots
// started as the host starts them, a recording music service and a counting
// behaviour for actors and levels.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Platform.h"
#include "engine/device/Input.h"
#include "engine/device/RSound.h"
#include "engine/render/BlueRoses.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/MsgBoxMgr.h"
#include "engine/scene/ProcessManager.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/TempDir.h"

namespace gametest {

// A data root in a temporary folder with "/levels" and "/levels_data".
class LevelRoot {
 public:
  LevelRoot() : scope_(dir_.path) {
    dir_.MakeDir("levels");
    dir_.MakeDir("levels_data");
  }
  // Compiles the source text into "/levels/<name>.bin" (revision 20: the
  // class names of today's levels).
  void AddLevel(const std::string& name, const std::string& text) {
    dir_.Write("levels/" + name + ".bin", scenetest::Compile(text, 20));
  }
  const TempDir& Dir() const { return dir_; }

 private:
  TempDir dir_;
  DataRootScope scope_;
};

// Records the music calls of the process switches.
class MusicRecorder final : public ProcessMusicService {
 public:
  void PlayMusic(const char* name, f32) override {
    played.push_back(name);
    playing = name;
  }
  bool IsMusicPlaying(const char* name) override { return !playing.empty() && playing == name; }
  s32 GetMusicVolume() override { return 127; }
  void SetMusicVolume(s32) override { ++volumeSets; }
  std::vector<std::string> played;
  std::string playing;
  s32 volumeSets = 0;
};

// Steps of the counting behaviours: actors by their id's low 16 bits, the
// level behaviour under key 0.
inline std::map<u32, s32>& Steps() {
  static std::map<u32, s32> steps;
  return steps;
}

struct CountActor : BehaviorData {
  void Step(void* owner) { ++Steps()[static_cast<Actor*>(owner)->GetId() & 0xFFFF]; }
};
struct CountLevel : BehaviorData {
  void Step(void* owner) {
    EXPECT_EQ(owner, Process_GetSlot(PROCESS_SELECT_CURRENT));
    ++Steps()[0];
  }
};
inline const BehaviorTransition* StayTransitions() {
  static const BehaviorTransition stay[] = {{nullptr, -1.0f, -1}};
  return stay;
}
inline CBehavior* MakeCountActor() {
  static const BehaviorState states[] = {{AsHandler(&CountActor::Step), StayTransitions(), 1, "COUNT"}};
  return new CBehavior(states, 1, new CountActor);
}
inline CBehavior* MakeCountLevel() {
  static const BehaviorState states[] = {{AsHandler(&CountLevel::Step), StayTransitions(), 1, "LEVEL_COUNT"}};
  return new CBehavior(states, 1, new CountLevel);
}

// "AI_Count" for every actor class and "LEVEL_Count" for levels.
inline void RegisterCounters() {
  for (u32 c = 0; c < ACTOR_CLASS_COUNT; ++c) RegisterAI(MakeCountActor, Hash("AI_Count"), c);
  RegisterAI(MakeCountLevel, Hash("LEVEL_Count"), ACTOR_CLASS_LEVEL);
}

// Empties the slots of every screen (pool, level data, behaviour, music),
// then starts the first screen's slot, sprites and fader as the host starts
// them, uncovered, in single-screen mode.
inline void StartSingleScreen() {
  SetDualScreen(true);
  for (s32 i = 0; i < PROCESS_SCREEN_COUNT; ++i) {
    Process_SetPool(nullptr, i);
    Process_SetLevelData(nullptr, i);
    Process_SetBehavior(nullptr, i);
    Process_SetMusic("", i);
  }
  SetDualScreen(false);
  Process_GetSlot(0)->Init(0);
  Process_InitOAM(0);
  Process_InitFader(0);
  Process_GetFader(0)->SetAlpha(0);
  Process_GetFader(0)->SetLevel(0.0f);
  Process_SetCurrentScreen(0);
}

// One frame of screen 0 in the host's order: input, sound, the faders by
// dt, then the view: the game's step, the slot's Update and Draw, the
// frame's queued drawing, the fader's cover. The caller reads the frame back.
inline void HostOrderFrame(GameInfo& game, f32 dt) {
  BlueRoses::BeginFrame();
  Input::UpdateAll();
  RSound::Handler();
  Process_UpdateFaders(dt);
  game.Update();
  Process_GetSlot(0)->Update();
  Process_GetSlot(0)->Draw();
  BlueRoses::EndFrame(0);
  Process_DrawFader(0);
}

// The slots of a single screen, started as the host starts them, uncovered;
// the real level process runs (no installed operations) and the music goes
// to a recorder. The end unloads what the slots still hold.
class Screens {
 public:
  Screens() {
    savedMode_ = GetPlatformMode();
    savedHooks_ = Process_SetGenericHooks(nullptr);
    Process_SetMusicService(&music);
    StartSingleScreen();
    MsgBoxMgr::UnloadGUIs();
    Steps().clear();
  }
  ~Screens() {
    MsgBoxMgr::UnloadGUIs();
    Process_SetOverlayCallback(nullptr);
    Process_SetGenericHooks(savedHooks_);
    Process_SetMusicService(nullptr);
    SetPlatformMode(savedMode_);
    Process_SetCurrentScreen(0);
  }
  Screens(const Screens&) = delete;
  Screens& operator=(const Screens&) = delete;

  MusicRecorder music;

 private:
  u32 savedMode_ = 0;
  const GenericProcessHooks* savedHooks_ = nullptr;
};

}  // namespace gametest
