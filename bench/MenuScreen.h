// One screen of the game's menus, run without GL as the host runs a frame:
// the game object on the game's test root (bench::GameRoot, with the
// display table), a level entered as the first screen, and frames of the
// level process (each menu's behaviour and its callbacks) with the pool's
// draw into the screen's sprite table and the display table. The benches of
// the game's screens time these frames against the same screen with every
// menu on the engine's "menuAI_ButtonLike", which runs no callback of the
// game's.
#pragma once

#include <benchmark/benchmark.h>

#include "bench/GameRoot.h"
#include "engine/core/Hash.h"
#include "engine/core/RTimer.h"
#include "engine/device/Touch.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FontPrint.h"
#include "engine/render/OAM_Class.h"
#include "engine/render/OTable.h"
#include "engine/scene/Actor.h"
#include "engine/scene/LevelProcess.h"
#include "engine/scene/Menu.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"

namespace bench {

class MenuScreen {
 public:
  static constexpr f32 kDt = 1.0f / 60.0f;

  // The touch of every frame at (x, y), centred pixels with y up, held down
  // or not.
  MenuScreen(const char* cardPrefix, s32 x, s32 y, bool pressed)
      : root_(cardPrefix, kDt, GameRoot::kWithDisplay), touch_{x + 320, 240 - y}, pressed_(pressed) {}

  GameState& G() { return root_.G(); }

  // Enters a level (the first entry of the slot switches at once) and runs
  // frames until its menus have come in.
  bool Enter(const char* level) {
    if (!Go2Level(level, 0, 0, 0.0f)) return false;
    for (int i = 0; i < 120 && !Process_IsIdle(0); ++i) Frame();
    for (int i = 0; i < 30; ++i) Frame();
    return Process_IsIdle(0);
  }

  // A frame: new tables, the touch, the level process, the draw.
  void Frame() {
    Process_GetOAM(0)->Clear();
    BlueRoses::GetTableOSD().Clear();
    FontPrint::ResetAll();
    RTimer::gameTime += kDt;
    RTouch::UpdateFromMouse(touch_, pressed_);
    GenericProcess_Update();
    if (NodePool* pool = Process_GetPool(0)) pool->Draw();
  }

  static s32 MenuCount() {
    s32 n = 0;
    NodePool* pool = Process_GetPool(0);
    for (Actor* a = pool ? pool->FindFirstByClass(CLASS_MENU) : nullptr; a; a = pool->FindNextByClass(CLASS_MENU))
      ++n;
    return n;
  }

  // Every menu of the screen on the engine's "menuAI_ButtonLike", then a
  // few frames for the change to settle.
  void ButtonLike() {
    NodePool* pool = Process_GetPool(0);
    for (Actor* a = pool->FindFirstByClass(CLASS_MENU); a; a = pool->FindNextByClass(CLASS_MENU))
      a->SetBehavior(Hash("menuAI_ButtonLike"));
    for (int i = 0; i < 30; ++i) Frame();
  }

  // The timed frames; the run is refused when the screen was left.
  void Frames(benchmark::State& state) {
    const s32 menus = MenuCount();
    for (auto _ : state) {
      Frame();
      benchmark::ClobberMemory();
    }
    if (!Process_IsIdle(0) || MenuCount() != menus) state.SkipWithError("the screen was left");
    state.counters["menus"] = static_cast<double>(menus);
    state.counters["sprites"] = static_cast<double>(Process_GetOAM(0)->spriteCount);
  }

 private:
  GameRoot root_;
  s32 touch_[2];
  bool pressed_;
};

}  // namespace bench
