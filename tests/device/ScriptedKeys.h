#pragma once
// A key-state source that the test scripts: keys are held until released.
// KeyScope installs one for the life of a test, starts input with the game's
// flags and one pad at 60 frames per second, and puts everything back after:
// the system source, the touch hooks the program's start-up installed (with
// the scene's, the current screen slot decides whether touches are taken:
// tests of the scene and above give it one that takes them), no pads.
#include <set>

#include "engine/core/RTimer.h"
#include "engine/device/Input.h"
#include "engine/device/KeyStateSource.h"
#include "engine/device/Keyboard.h"
#include "engine/device/Touch.h"
#include "tests/support/TestStartup.h"

class ScriptedKeys : public KeyStateSource {
 public:
  void Snapshot(u8 out[KEY_CODE_COUNT]) override {
    ++snapshots;
    for (s32 k = 0; k < KEY_CODE_COUNT; ++k) out[k] = held.count(k) ? 1 : 0;
  }
  bool IsLeftButtonDown() override { return held.count(KEY_LBUTTON) != 0; }

  void Press(s32 code) { held.insert(code); }
  void Release(s32 code) { held.erase(code); }
  void ReleaseAll() { held.clear(); }

  std::set<s32> held;
  int snapshots = 0;
};

class KeyScope {
 public:
  static constexpr f32 kFrame = 1.0f / 60.0f;

  KeyScope() : savedFrameTime_(RTimer::frameTime), savedGameTime_(RTimer::gameTime) {
    SetKeyStateSource(&keys);
    RTimer::frameTime = kFrame;
    RTimer::gameTime = 0.0f;
    Input::Init(0x60800, 1);
  }
  ~KeyScope() {
    Input::Shutdown();
    SetKeyStateSource(nullptr);
    RTouch::SetHooks(nullptr);
    RunProgramStartup();
    RTimer::frameTime = savedFrameTime_;
    RTimer::gameTime = savedGameTime_;
  }
  KeyScope(const KeyScope&) = delete;
  KeyScope& operator=(const KeyScope&) = delete;

  ScriptedKeys keys;

 private:
  f32 savedFrameTime_;
  f32 savedGameTime_;
};
