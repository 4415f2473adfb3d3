#include "engine/scene/ProcessManager.h"

#include "engine/render/OAM_Class.h"

namespace {

// The screen slots' sprite tables, each knowing its screen index.
struct ScreenTables {
  OAM_Class oam[PROCESS_SCREEN_COUNT];
  ScreenTables() {
    for (s32 i = 0; i < PROCESS_SCREEN_COUNT; ++i) oam[i].Init(static_cast<u8>(i));
  }
};
// The screen the processes draw on, and the sprite tables of both screen slots.
struct ProcessManagerState {
  s32 currentScreen = 0;
  ScreenTables screens;
};

ProcessManagerState& Screens() {
  static ProcessManagerState s;
  return s;
}
}  // namespace

s32 Process_GetScreen(s32 selector) {
  if (selector == 0 || selector == 1) return selector;
  return Screens().currentScreen;
}

void Process_SetScreen(s32 screen) {
  if (screen == 0 || screen == 1) Screens().currentScreen = screen;
}

OAM_Class* Process_GetOAM(s32 selector) {
  if (selector == PROCESS_SELECT_CURRENT) return &Screens().screens.oam[Screens().currentScreen];
  if (selector == 0 || selector == 1) return &Screens().screens.oam[selector];
  return nullptr;
}

void Process_DrawFader(s32) {}

// ---------------------------------------------------------------------------
// Pointer input and process changes.

bool Process_IsTouchScreen(s32 screen) { return Process_GetScreen(screen) == 0; }

bool Process_IsIdle() { return true; }
