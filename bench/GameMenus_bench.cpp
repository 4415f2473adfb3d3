// A frame of the game's name screen, without GL: the content's "Room_Name"
// (29 "SendText" keys on a "ChangeListText" page switch, the "ReceiveText"
// name, the title, the OK button and the pointers) run by the level process
// (the "Sel-Name" level behaviour, each menu's placement and behaviour, the
// screen's menu properties) with the key "A" held by the touch, then the
// pool's draw (each menu's sprite into the screen's sprite table and its text
// through its font into the display table), as bench/Menus_bench.cpp draws.
// Against the same screen with every menu on the engine's
// "menuAI_ButtonLike" (the same key held, pressed look and all): what the
// game's menu behaviours add to a frame. Aim: at most 1.2 times the
// engine's. Both on the game's test root (build/fixtures/gameroot), one
// screen, frames of 1/60 s.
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

namespace {

constexpr f32 kDt = 1.0f / 60.0f;
// The key "A" (the first of the keyboard), centred pixels, y up.
constexpr s32 kKeyA[2] = {-190, 95};
// The name screen's menus: the title, the name, the page key, 29 keys, OK
// and the two pointers.
constexpr s32 kNameScreenMenus = 35;

// The game object on the test root with screen 0 started as the host
// starts it, the display table made.
class Game {
 public:
  Game() : root_("gamemenusbench", kDt, bench::GameRoot::kWithDisplay) {}
  // Enters a level (the first entry of the slot switches at once) and runs
  // frames until its menus have come in.
  bool Enter(const char* level) {
    if (!Go2Level(level, 0, 0, 0.0f)) return false;
    for (int i = 0; i < 120 && !Process_IsIdle(0); ++i) Frame();
    for (int i = 0; i < 30; ++i) Frame();
    return Process_IsIdle(0);
  }
  // A frame: new tables, the touch on the key, the level process, the draw.
  void Frame() {
    Process_GetOAM(0)->Clear();
    BlueRoses::GetTableOSD().Clear();
    FontPrint::ResetAll();
    RTimer::gameTime += kDt;
    const s32 p[2] = {kKeyA[0] + 320, 240 - kKeyA[1]};
    RTouch::UpdateFromMouse(p, true);
    GenericProcess_Update();
    if (NodePool* pool = Process_GetPool(0)) pool->Draw();
  }

 private:
  bench::GameRoot root_;
};

s32 MenuCount() {
  s32 n = 0;
  NodePool* pool = Process_GetPool(0);
  for (Actor* a = pool ? pool->FindFirstByClass(CLASS_MENU) : nullptr; a; a = pool->FindNextByClass(CLASS_MENU)) ++n;
  return n;
}

void Frames(benchmark::State& state, Game& game) {
  const s32 menus = MenuCount();
  for (auto _ : state) {
    game.Frame();
    benchmark::ClobberMemory();
  }
  if (!Process_IsIdle(0) || MenuCount() != menus) state.SkipWithError("the screen was left");
  state.counters["menus"] = static_cast<double>(menus);
  state.counters["sprites"] = static_cast<double>(Process_GetOAM(0)->spriteCount);
}

void BM_NameScreenFrame(benchmark::State& state) {
  Game game;
  if (!game.Enter("Room_Name") || MenuCount() < kNameScreenMenus) {
    state.SkipWithError("Room_Name not entered (build the fixtures target)");
    return;
  }
  Frames(state, game);
}
BENCHMARK(BM_NameScreenFrame)->Unit(benchmark::kMicrosecond);

void BM_NameScreenOnButtonLike(benchmark::State& state) {
  Game game;
  if (!game.Enter("Room_Name") || MenuCount() < kNameScreenMenus) {
    state.SkipWithError("Room_Name not entered (build the fixtures target)");
    return;
  }
  NodePool* pool = Process_GetPool(0);
  for (Actor* a = pool->FindFirstByClass(CLASS_MENU); a; a = pool->FindNextByClass(CLASS_MENU))
    a->SetBehavior(Hash("menuAI_ButtonLike"));
  for (int i = 0; i < 30; ++i) game.Frame();
  Frames(state, game);
}
BENCHMARK(BM_NameScreenOnButtonLike)->Unit(benchmark::kMicrosecond);

}  // namespace
