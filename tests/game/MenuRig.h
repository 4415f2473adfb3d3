#pragma once
// The game's menu behaviours and screen processes run by the level process
// of screen 0 on the game test root (build/fixtures/gameroot: the content's
// menu screens and the behaviour tests' levels "T_*"), with the game object,
// scripted keys, the mouse as the touch point, the sound engine on the
// offline output, and (when asked) a recording stand-in for entry 0 of the
// action, confirm, value, change and disable tables, which the "T_*" levels
// name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameString.h"
#include "engine/core/Platform.h"
#include "engine/core/RTimer.h"
#include "engine/device/AudioOutput.h"
#include "engine/device/AudioSource.h"
#include "engine/device/Input.h"
#include "engine/device/Mixer.h"
#include "engine/device/RSound.h"
#include "engine/device/Speech.h"
#include "engine/device/Touch.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuCallbacks.h"
#include "engine/scene/MenuProps.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "game/model/GameMenus.h"
#include "game/model/GameState.h"
#include "tests/device/ScriptedKeys.h"
#include "tests/game/GameStateFixture.h"
#include "tests/game/SaveFlowKit.h"
#include "tests/scene/GameInfoTestKit.h"

namespace menurig {

constexpr f32 kDt = 1.0f / 60.0f;
constexpr s32 kKeyA = 'Z';  // the pad's A button
constexpr s32 kKeyB = 'X';  // B
constexpr s32 kKeyReturn = 13;

// What entry 0 of the tables saw, and what they answer.
struct Recorder {
  struct Call {
    s32 frame;
    std::string params;
    Menu* menu;
  };
  std::vector<Call> actions;
  std::vector<std::pair<f32, f32>> values;
  s32 changes = 0;
  s32 confirms = 0;
  s32 confirmAnswer = 1;
  s32 disabled = 0;
  f32 value = 0.0f;
  s32 frame = 0;
};
inline Recorder*& CurrentRecorder() {
  static Recorder* current = nullptr;
  return current;
}
inline void RecordAction(Menu* menu, const char* params) {
  Recorder* r = CurrentRecorder();
  if (r) r->actions.push_back({r->frame, params ? params : "", menu});
}
inline s32 RecordConfirm(Menu*) {
  Recorder* r = CurrentRecorder();
  if (!r) return 1;
  ++r->confirms;
  return r->confirmAnswer;
}
inline f32 RecordValue(f32 a, f32 b) {
  Recorder* r = CurrentRecorder();
  if (!r) return 0.0f;
  r->values.push_back({a, b});
  return r->value;
}
inline s32 RecordChange(Menu*) {
  if (Recorder* r = CurrentRecorder()) ++r->changes;
  return 0;
}
inline s32 RecordDisable(s32) {
  Recorder* r = CurrentRecorder();
  return r ? r->disabled : 0;
}

class MenuRig : public ::testing::Test {
 protected:
  // The start-up words of the game object.
  virtual std::vector<std::string> Words() { return {"-lang", "en"}; }
  // The folder of the save card ("": one of the game object's own).
  virtual std::string CardFolder() { return ""; }

  void SetUp() override {
    CurrentRecorder() = &rec_;
    Mixer_Reset();
    Output_Select(AudioOutputKind::Offline);
    RSound::Init(1);
    game_.reset(new gamestate_test::GameScope(Words(), "gameroot", CardFolder()));
    mouse_.Start();
  }
  void TearDown() override {
    if (Process_GetLevelData(0)) G().UnloadLevel();
    // A level change the test left asked for ends here: the slot is left
    // idle, as a fresh start leaves it.
    Process_GetSlot(0)->Init(0);
    Process_InitFader(0);
    Process_GetFader(0)->SetAlpha(0);
    Process_GetFader(0)->SetLevel(0.0f);
    InstallMenuCallbacks();
    game_.reset();
    // The language the test chose goes with it.
    GameString::Release();
    GameString::Init();
    RSound::Shutdown();
    Mixer_Reset();
    CurrentRecorder() = nullptr;
  }

  // Replaces entry 0 of the tables by the recorder (the game's tables stay
  // for the other entries).
  void Record() {
    const MenuCallbackTables& game = Menu_GetCallbackTables();
    Copy(game.action, game.actionCount, actions_, &RecordAction);
    Copy(game.confirm, game.confirmCount, confirms_, &RecordConfirm);
    Copy(game.value, game.valueCount, values_, &RecordValue);
    Copy(game.change, game.changeCount, changes_, &RecordChange);
    Copy(game.disable, game.disableCount, disables_, &RecordDisable);
    MenuCallbackTables t = game;
    t.action = actions_.data();
    t.confirm = confirms_.data();
    t.value = values_.data();
    t.change = changes_.data();
    t.disable = disables_.data();
    ASSERT_TRUE(Menu_SetCallbackTables(&t));
  }
  // Requests the level and runs frames until the change has ended.
  void Enter(const char* level) {
    ASSERT_EQ(1, Go2Level(level, 0, 0, 0.0f)) << level;
    for (s32 i = 0; i < 100 && !Process_IsIdle(0); ++i) Frame();
    ASSERT_TRUE(Process_IsIdle(0)) << level;
    ASSERT_EQ(level, LevelName());
  }
  // One frame in the host's order: pads, faders, the touch point, the game
  // object's step, the screen's process.
  virtual void Frame() {
    ++rec_.frame;
    Input::UpdateAll();
    Process_UpdateFaders(RTimer::frameTime);
    Step();
  }
  // The game's part of a frame: the touch point from the mouse, the answers
  // to message boxes, the game object's step, the screen's process.
  void Step() {
    FeedPointer();
    boxes_.Prepare();
    G().Update();
    Process_GetSlot(0)->Update();
  }
  // A new game object on the same card (the old one goes with its level).
  void Restart() {
    if (Process_GetLevelData(0)) G().UnloadLevel();
    game_.reset();
    GameString::Release();
    GameString::Init();
    game_.reset(new gamestate_test::GameScope(Words(), "gameroot", CardFolder()));
  }
  void Frames(s32 n) {
    for (s32 i = 0; i < n; ++i) Frame();
  }
  // Frames for that many seconds of frame time.
  void Seconds(f32 seconds) { Frames(static_cast<s32>(seconds / RTimer::frameTime + 0.5f)); }
  // The mouse over a centred point (y up), pressed or not.
  void Mouse(s32 x, s32 y, bool down) { mouse_.Move(x, y, down); }
  // The touch point of the step from the mouse: the centred point taken
  // from the middle of the renderer's screen (a rig with a window of its
  // own maps it as that window's host does).
  virtual void FeedPointer() { mouse_.Feed(); }
  // A touch at the point for one frame, then let go for one.
  void Tap(s32 x, s32 y) {
    Mouse(x, y, true);
    Frame();
    Mouse(x, y, false);
    Frame();
  }
  // Keys held for one frame, then let go.
  void Press(std::initializer_list<s32> keys) {
    for (s32 k : keys) keys_.keys.Press(k);
    Frame();
    for (s32 k : keys) keys_.keys.Release(k);
  }
  void Hold(s32 key) { keys_.keys.Press(key); }
  void Release(s32 key) { keys_.keys.Release(key); }

  GameState& G() { return **game_; }
  NodePool* Pool() { return Process_GetPool(0); }
  Menu* MenuOf(u32 id) { return Pool() ? Menu_Cast(Pool()->FindById(id)) : nullptr; }
  Actor* ActorOf(u32 id) { return Pool() ? Pool()->FindById(id) : nullptr; }
  // The state name of an actor's behaviour.
  static std::string StateOf(const Actor* a) {
    const CBehavior* b = a ? a->GetBehavior() : nullptr;
    const char* name = b ? b->GetStateName(b->GetCurrent()) : nullptr;
    return name ? name : "";
  }
  // The level running on screen 0.
  static std::string LevelName() {
    LevelData* level = Process_GetLevelData(0);
    return level ? level->GetLevelName().GetName() : "";
  }
  MenuProps* Props() { return MenuProps::Get(0); }

  Recorder rec_;
  // The player's answers to message boxes, by their text key.
  savetest::BoxAnswers boxes_;

 private:
  scenetest::FrameTime dt_{kDt};
  KeyScope keys_;
  gametest::Screens screens_;
  std::unique_ptr<gamestate_test::GameScope> game_;
  template <class F>
  static void Copy(const F* table, u16 count, std::vector<F>& into, F entry) {
    into.assign(table, table + count);
    if (!into.empty()) into[0] = entry;
  }
  std::vector<MenuActionCallback> actions_;
  std::vector<MenuConfirmCallback> confirms_;
  std::vector<MenuValueCallback> values_;
  std::vector<MenuChangeCallback> changes_;
  std::vector<MenuDisableCallback> disables_;
  scenetest::CentredMouse mouse_;
};

// A rig (MenuRig or one built on it) whose microphone hears the recorded
// word "mama" (tests/data/speech) in place of a microphone, with entry 0 of
// the tables recorded. The recogniser keeps the model paths of the language
// it built last, whatever data root they came from: it starts afresh on
// this one.
template <class Rig>
class WithRecordedWord : public Rig {
 protected:
  void SetUp() override {
    const std::string path = std::string(DVK_TEST_DATA_DIR) + "/speech/mama.wav";
    RSpeech::SetSourceOpener([path](const char*, u32 rate) -> std::unique_ptr<AudioSource> {
      SampleSource::Options options;
      return SampleSource::OpenWav(path.c_str(), options, rate);
    });
    RSpeech::Shutdown();
    Rig::SetUp();
    this->Record();
  }
  void TearDown() override {
    Rig::TearDown();
    RSpeech::SetSourceOpener(nullptr);
  }
};

}  // namespace menurig
