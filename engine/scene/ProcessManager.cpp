#include "engine/scene/ProcessManager.h"

#include "engine/render/OAM_Class.h"

namespace {
s32 g_currentScreen = 0;

// The screen slots' sprite tables, each knowing its screen index.
struct ScreenTables {
  OAM_Class oam[PROCESS_SCREEN_COUNT];
  ScreenTables() {
    for (s32 i = 0; i < PROCESS_SCREEN_COUNT; ++i) oam[i].Init(static_cast<u8>(i));
  }
};
ScreenTables g_screens;
}  // namespace

s32 Process_GetScreen(s32 selector) {
  if (selector == 0 || selector == 1) return selector;
  return g_currentScreen;
}

void Process_SetScreen(s32 screen) {
  if (screen == 0 || screen == 1) g_currentScreen = screen;
}

OAM_Class* Process_GetOAM(s32 selector) {
  if (selector == PROCESS_SELECT_CURRENT) return &g_screens.oam[g_currentScreen];
  if (selector == 0 || selector == 1) return &g_screens.oam[selector];
  return nullptr;
}

void Process_DrawFader(s32) {}
