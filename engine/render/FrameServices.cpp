#include "engine/render/FrameServices.h"

#include "engine/render/BlueRoses.h"
#include "engine/scene/ProcessManager.h"

namespace BlueRoses {
void ShowLoadingIcon(s32 on, f32 delay) {
  BlueRosesState& state = GetState();
  if (!(state.flags & BR_LOADING_ICON)) return;
  s32 screen = Process_GetScreen(PROCESS_SELECT_CURRENT) == 1 ? 1 : 0;
  u32 bit = screen == 1 ? BR_ICON_SCREEN1 : BR_ICON_SCREEN0;
  bool shown = (state.flags & bit) != 0;
  if ((on != 0) == shown) return;
  if (on) {
    state.flags |= bit;
    state.loadingIconTimer[screen] = -delay;
  } else {
    state.flags &= ~bit;
  }
}

void DrawLoadingIcon() {}
void SetGlowIntensity(f32) {}
void DrawStats(s32, s32, s32) {}
}  // namespace BlueRoses
