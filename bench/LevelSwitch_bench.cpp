// What a player waits for between a room and a mini-game, fades left out:
// the game object, in a toolkit window with a current GL context, on the
// build's boot data root (Data/Game.pak mounted, as the launched game reads
// it), switching the screen from "Room_Romper" to the tidying mini-game
// "Clean_romper" (GameState::OnLevelLoaded: the room's level unloaded, the
// mini-game's level, scenes, pictures and sounds loaded, its process set),
// against reading the archive entries that switch reads (recorded from the
// archive's read lines of the switch before the timed ones) through the same
// file layer: each entry opened, inflated, held whole and closed.
//
// The two run in turn in every iteration (the read, then the switch; the
// room is entered again outside the timing), so that the ratio
// "switch_per_read" (the median of the iterations' ratios) holds under
// whatever load the machine carries meanwhile. The iteration's time is the
// sum of both; "read_us" and "switch_us" are the medians of each.
// Needs a display (run under xvfb-run).
#include <GL/glew.h>

#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchToolkit.h"
#include "bench/InTurn.h"
#include "engine/core/Log.h"
#include "engine/core/PakDAT.h"
#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/device/EEPROM_File.h"
#include "engine/render/BlueRoses.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/GameAIs.h"
#include "game/model/GameState.h"
#include "host/EngineHooks.h"
#include "tests/support/TestPaths.h"

namespace {

// The archive entries read while recording is on, by the archive's read
// lines ("<entry>: reading <n> bytes ...").
struct ReadLines {
  bool recording = false;
  std::vector<std::string> entries;
};
ReadLines& Reads() {
  static ReadLines r;
  return r;
}
void NoteInfo(const char* format, va_list args) {
  if (!Reads().recording || std::strncmp(format, "%s: reading ", 12) != 0) return;
  va_list copy;
  va_copy(copy, args);
  Reads().entries.push_back(va_arg(copy, const char*));
  va_end(copy);
}
void Quiet(const char*, va_list) {}

class Switcher {
 public:
  Switcher() {
    if (!bench::StartToolkit("LevelSwitch_bench", &InstallEngineHooks)) return;
    int attribs[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, 16, WX_GL_STENCIL_SIZE, 8, 0};
    frame_ = new wxFrame(nullptr, wxID_ANY, "LevelSwitch_bench", wxDefaultPosition, wxSize(640, 480));
    canvas_ = new wxGLCanvas(frame_, wxID_ANY, attribs, wxDefaultPosition, wxSize(640, 480));
    frame_->Show();
    for (int i = 0; i < 200 && !canvas_->IsShownOnScreen(); ++i) {
      wxYield();
      wxMilliSleep(5);
    }
    context_ = new wxGLContext(canvas_);
    if (!canvas_->IsShownOnScreen() || !context_->IsOK() || !context_->SetCurrent(*canvas_)) return;
    BlueRoses::Init(0, 64);

    SetLogOutputs(NoteInfo, Quiet, Quiet);
    SetLogMask(0xFFFFFFFFu);  // as the host has it: the archive's read lines are logged
    RFile::SetRootDir(DVK_BOOT_DATA);
    RFile::InitDirStack();
    if (!PakDAT::Mount("Game")) return;
    RFile::ChangeDir("/", false);
    EEPROM_File::SetFileName("");
    SetGameAiRegistration(RegisterGameAIs);
    SetDualScreen(false);
    Process_GetSlot(0)->Init(0);
    Process_InitOAM(0);
    Process_InitFader(0);
    Process_SetCurrentScreen(0);
    game_ = new GameState;
    const char* words[] = {"-lang", "en", nullptr};
    game_->Init(2, reinterpret_cast<uintptr_t>(words));
    game_->Baby().SetPhase(1);
    // Twice each way before the recorded switch: what the game keeps
    // loaded across levels is then in place, as after a first visit.
    for (int i = 0; i < 2; ++i)
      if (!game_->OnLevelLoaded("Room_Romper") || !game_->OnLevelLoaded("Clean_romper")) return;
    if (!game_->OnLevelLoaded("Room_Romper")) return;
    Reads().entries.clear();  // a repetition's own switch
    Reads().recording = true;
    const bool switched = game_->OnLevelLoaded("Clean_romper") != 0;
    Reads().recording = false;
    ok_ = switched && !Reads().entries.empty();
  }
  ~Switcher() {
    if (game_) game_->UnloadLevel();
    delete game_;
    SetGameAiRegistration(nullptr);
    PakDAT::UnmountAll();
    delete context_;
    if (frame_) frame_->Destroy();
  }

  bool ok() const { return ok_; }
  bool EnterRoom() { return game_->OnLevelLoaded("Room_Romper") != 0; }
  bool Switch() { return game_->OnLevelLoaded("Clean_romper") != 0; }
  // The recorded entries read whole through the file layer.
  bool ReadFiles() {
    u32 touched = 0;
    for (const std::string& name : Reads().entries) {
      RFileMEM file;
      if (file.Open(name.c_str(), RFILE_READ) != 0 || !file.GetData()) return false;
      touched += file.GetData()[0] + file.Length();
      file.Close();
    }
    benchmark::DoNotOptimize(touched);
    return true;
  }
  size_t EntryCount() const { return Reads().entries.size(); }

 private:
  wxFrame* frame_ = nullptr;
  wxGLCanvas* canvas_ = nullptr;
  wxGLContext* context_ = nullptr;
  GameState* game_ = nullptr;
  bool ok_ = false;
};

void BM_RoomToMiniGameSwitchOverRead(benchmark::State& state) {
  Switcher s;
  if (!s.ok()) {
    state.SkipWithError("no display, no boot data root, or the switch failed");
    return;
  }
  using Clock = std::chrono::steady_clock;
  std::vector<double> ratios, reads, switches;
  bool failed = false;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    failed |= !s.ReadFiles();
    const Clock::time_point read = Clock::now();
    failed |= !s.Switch();
    const Clock::time_point switched = Clock::now();
    const double r = std::chrono::duration<double>(read - start).count();
    const double w = std::chrono::duration<double>(switched - read).count();
    reads.push_back(r * 1e6);
    switches.push_back(w * 1e6);
    ratios.push_back(w / r);
    state.PauseTiming();
    failed |= !s.EnterRoom();
    state.ResumeTiming();
  }
  if (failed) state.SkipWithError("a read or a level load failed");
  state.counters["entries"] = static_cast<double>(s.EntryCount());
  state.counters["read_us"] = bench::MedianOf(reads);
  state.counters["switch_us"] = bench::MedianOf(switches);
  state.counters["switch_per_read"] = bench::MedianOf(ratios);
}
BENCHMARK(BM_RoomToMiniGameSwitchOverRead)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
