// One keyboard-table update (all 396 key codes) from our X snapshot (one
// keymap query and one pointer query) against the same update fed by the
// toolkit's wxGetKeyState, one call per key code (the mouse buttons, which
// it refuses, from one wxGetMouseState). Both read the toolkit's X
// connection and run the same repeat timers. Needs an X display (Xvfb).
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/utils.h>

#include "bench/BenchToolkit.h"
#include "engine/core/RTimer.h"
#include "engine/device/KeyStateSource.h"
#include "engine/device/Keyboard.h"

namespace {

bool StartToolkit() { return bench::StartToolkit("Keyboard_bench"); }

// The baseline source: the toolkit's per-key query.
class WxKeyStateSource : public KeyStateSource {
 public:
  void Snapshot(u8 out[KEY_CODE_COUNT]) override {
    for (s32 k = 0; k < KEY_CODE_COUNT; ++k) {
      if (k == KEY_LBUTTON || k == KEY_RBUTTON || k == KEY_MBUTTON || k == 0) {
        out[k] = 0;
        continue;
      }
      out[k] = wxGetKeyState(static_cast<wxKeyCode>(k)) ? 1 : 0;
    }
    const wxMouseState mouse = wxGetMouseState();
    out[KEY_LBUTTON] = mouse.LeftIsDown();
    out[KEY_RBUTTON] = mouse.RightIsDown();
    out[KEY_MBUTTON] = mouse.MiddleIsDown();
  }
  bool IsLeftButtonDown() override { return wxGetMouseState().LeftIsDown(); }
};

void RunUpdates(benchmark::State& state, KeyStateSource* source) {
  RTimer::frameTime = 1.0f / 60.0f;
  SetKeyStateSource(source);
  RKEYBOARD::Reset();
  for (auto _ : state) {
    RKEYBOARD::Update();
    benchmark::DoNotOptimize(RKEYBOARD::BtnStatus()[0]);
  }
  SetKeyStateSource(nullptr);
  state.SetItemsProcessed(state.iterations() * KEY_CODE_COUNT);
}

void BM_KeyboardUpdate_Snapshot(benchmark::State& state) {
  if (!StartToolkit()) {
    state.SkipWithError("no X display");
    return;
  }
  KeyStateSource& system = GetKeyStateSource();
  if (!X11KeyStateSourceHasDisplay(system)) {
    state.SkipWithError("no X display");
    return;
  }
  RunUpdates(state, &system);
}
BENCHMARK(BM_KeyboardUpdate_Snapshot);

void BM_KeyboardUpdate_WxGetKeyStatePerCode(benchmark::State& state) {
  if (!StartToolkit()) {
    state.SkipWithError("no X display");
    return;
  }
  WxKeyStateSource source;
  RunUpdates(state, &source);
}
BENCHMARK(BM_KeyboardUpdate_WxGetKeyStatePerCode);

}  // namespace
