// One frame of the clean-room mini-game ("MG-Clean Room") in a level shaped
// as "Clean_romper": three tool menus, each with 60 dirt spots ("Clean
// Room-Dirt") spread over the screen, the props seen by the renderer's
// camera over a 640 x 480 screen. A frame is what the level process runs:
// the process's step, then the pool's update.
//
// 1. BM_CleanRoomScrub: a scrub of 100 pixels a frame with the tools
//    pressed, back and forth across the rows of spots: each spot tests the
//    stroke every 2 pixels (after its cheap reject: the stroke's box against
//    the spot's screen box).
// 2. BM_CleanRoomUntouched: the same frame with the touch lifted (the
//    baseline: the spots wait for their pressed tool).
// The aim: the scrubbed frame at most twice the untouched one. Both reload
// the level every 32 frames (outside the timing) so that the scrub always
// finds dirty spots.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/device/EEPROM_File.h"
#include "engine/device/Touch.h"
#include "engine/render/Projection.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/RenderScreen.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/View.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/Menu.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/CareProcesses.h"
#include "game/behaviours/GameAIs.h"
#include "game/model/GameState.h"
#include "tests/render/TestCamera.h"
#include "tools/lib/RDbText.h"

namespace {

constexpr f32 kDt = 1.0f / 64.0f;
constexpr s32 kTools = 3;
constexpr s32 kSpotsPerTool = 60;
constexpr s32 kReloadEvery = 32;

void Quiet(const char*, va_list) {}

// The level: per tool a label menu, the tool menu under it (MenuID 0..2)
// and its spots under the tool menu, on a grid of 15 x 12 at z 400.
std::string LevelText() {
  std::string s = "[LEVEL]\nint N_Entity = " + std::to_string(kTools * kSpotsPerTool) +
                  "\nint N_Menu = " + std::to_string(kTools * 2) + "\n";
  s32 entity = 0;
  for (s32 t = 0; t < kTools; ++t) {
    const u32 label = 1 + 2 * t, tool = 2 + 2 * t;
    s += "[Menu_" + std::to_string(2 * t) + "]\nid _id = " + std::to_string(label) +
         "\nu16 flag = 0x80\n29 Pos = " + std::to_string(40 + 80 * t) +
         " 440 0\nbool bImage = 1\nname MeshName = b_icon\ns8 MenuID = " + std::to_string(t) + "\n";
    s += "[Menu_" + std::to_string(2 * t + 1) + "]\nid _id = " + std::to_string(tool) +
         "\nu16 flag = 0x80\n29 Pos = 0 0 0\nbool bImage = 1\nname MeshName = b_icon\ns8 MenuID = " +
         std::to_string(t) + "\nname bhv = \"MG-Clean-Tool Sidebar\"\nid superID = " + std::to_string(label) + "\n";
    for (s32 i = 0; i < kSpotsPerTool; ++i, ++entity) {
      const s32 col = entity % 15, row = entity / 15;
      s += "[Entity_" + std::to_string(entity) + "]\nid _id = " + std::to_string(100 + entity) +
           "\nname id = mg_square\nu16 flag = 0x200\n29 Pos = " + std::to_string(-210 + 30 * col) + " " +
           std::to_string(-165 + 30 * row) + " 400\nname bhv = \"Clean Room-Dirt\"\nid superID = " +
           std::to_string(tool) + "\n";
    }
  }
  return s;
}

class CleanRoomFrame {
 public:
  CleanRoomFrame() {
    SetLogOutputs(Quiet, Quiet, Quiet);
    RFile::SetRootDir((std::string(DVK_FIXTURE_DIR) + "/gameroot").c_str());
    RFile::InitDirStack();
    EEPROM_File::SetFileName("");
    ClearAiLists();
    SetGameAiRegistration(RegisterGameAIs);
    game_ = new GameState;
    const char* words[] = {"-lang", "en", nullptr};
    game_->Init(2, reinterpret_cast<uintptr_t>(words));
    GetRandom().Seed(4242);
    game_->SetRoomDirt(game_->GetRoom(), 1.0f);

    SetDualScreen(false);
    Process_GetSlot(0)->Init(0);
    Process_InitOAM(0);
    Process_InitFader(0);
    Process_GetFader(0)->SetAlpha(0);
    Process_SetCurrentScreen(0);
    Process_SetPool(&pool_, PROCESS_SELECT_CURRENT);
    NodePool::SetCurrent(&pool_);

    PlaceTestCamera();
    RTouch::Init();
    RTimer::gameTime = 100.0f;
    RTimer::frameTime = kDt;

    RDbText src;
    src.SetRevision(20, false);
    const std::string text = LevelText();
    if (src.Parse(text.data(), text.size(), "clean_romper.txt")) src.Build(image_);
    Reload();
  }
  ~CleanRoomFrame() {
    StopProcess();
    pool_.Clear();
    Process_SetPool(nullptr, PROCESS_SELECT_CURRENT);
    NodePool::SetCurrent(nullptr);
    delete game_;
    SetGameAiRegistration(nullptr);
    ClearAiLists();
  }

  // A new level and process; three settling frames.
  void Reload() {
    StopProcess();
    pool_.Clear();
    RDb store;
    if (!image_.empty() && store.LoadFromMemory(image_.data(), static_cast<u32>(image_.size()), "clean_romper"))
      pool_.Load(store, "clean_romper");
    for (Actor* a = pool_.GetFirstActor(); a; a = NodePool::GetNextActor(a)) {
      a->GetTransform().UpdateWorld();
      if (a->GetBehavior()) a->GetBehavior()->SetRunning(true);
    }
    CBehavior* process = MakeCleanRoomProcess();
    Process_SetBehavior(process, PROCESS_SELECT_CURRENT);
    process->SetState(0);
    process->SetRunning(true);
    process->ElaborateTransitions(Process_GetSlot(PROCESS_SELECT_CURRENT));
    frame_ = 0;
    for (s32 i = 0; i < 3; ++i) Frame(false);
  }

  // One frame: the touch (a scrub of 100 px a frame across the rows, or
  // lifted), the tools held pressed, the process, the pool.
  void Frame(bool scrub) {
    RTimer::gameTime += kDt;
    const s32 x = (frame_ & 1) ? 150 : 50;            // 100 px each frame
    const s32 y = -150 + 30 * ((frame_ >> 1) % 11);   // a row of spots every two frames
    const s32 p[2] = {320 + ((frame_ >> 1) & 1 ? -x : x), 240 - y};
    RTouch::UpdateFromMouse(p, scrub);
    for (Actor* a = pool_.GetFirstActor(); a; a = NodePool::GetNextActor(a))
      if (Menu* m = Menu_Cast(a))
        if (m->GetBehavior()) m->SetPointerBits(scrub ? (MENU_PTR_OFF | MENU_PTR_PRESSED) : MENU_PTR_OFF);
    if (CBehavior* b = Process_GetBehavior(PROCESS_SELECT_CURRENT))
      if (b->IsRunning()) b->ElaborateTransitions(Process_GetSlot(PROCESS_SELECT_CURRENT));
    pool_.Update();
    ++frame_;
  }
  s32 Cleaned() const {
    const AI_CleanRoom* c = CleanRoomOfScreen();
    return c ? c->GetCleaned(0) + c->GetCleaned(1) + c->GetCleaned(2) : 0;
  }
  s32 Spots() const {
    const AI_CleanRoom* c = CleanRoomOfScreen();
    return c ? c->GetSpotTotal(0) + c->GetSpotTotal(1) + c->GetSpotTotal(2) : 0;
  }

 private:
  void StopProcess() {
    if (CBehavior* b = Process_GetBehavior(PROCESS_SELECT_CURRENT)) {
      Process_SetBehavior(nullptr, PROCESS_SELECT_CURRENT);
      delete b;
    }
  }

  GameState* game_ = nullptr;
  NodePool pool_;
  std::vector<u8> image_;
  s32 frame_ = 0;
};

void Run(benchmark::State& state, bool scrub) {
  CleanRoomFrame level;
  if (level.Spots() != kTools * kSpotsPerTool) {
    state.SkipWithError("the level's spots did not load");
    return;
  }
  s64 cleaned = 0;
  s32 n = 0;
  for (auto _ : state) {
    level.Frame(scrub);
    if (++n == kReloadEvery) {
      state.PauseTiming();
      cleaned += level.Cleaned();
      level.Reload();
      n = 0;
      state.ResumeTiming();
    }
  }
  state.counters["spots"] = static_cast<double>(level.Spots());
  state.counters["cleaned"] = benchmark::Counter(static_cast<double>(cleaned), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations());
}

void BM_CleanRoomScrub(benchmark::State& state) { Run(state, true); }
void BM_CleanRoomUntouched(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_CleanRoomScrub)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CleanRoomUntouched)->Unit(benchmark::kMicrosecond);

}  // namespace
