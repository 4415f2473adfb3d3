#pragma once
// The two screen slots with their processes, sprite tables and faders.
//
// Until the process manager is built this holds only what the renderer asks
// of it: which screen slot runs now, each slot's sprite table, and the fader
// draw that ends a view frame (nothing to draw yet).
#include "engine/core/Types.h"

class OAM_Class;

enum { PROCESS_SCREEN_COUNT = 2, PROCESS_SELECT_CURRENT = 2 };

// With selector 2, the index (0 or 1) of the screen slot whose process runs
// now; selectors 0 and 1 name their slot.
s32 Process_GetScreen(s32 selector);
// Makes a screen slot the one whose process runs now (0 or 1).
void Process_SetScreen(s32 screen);
// The sprite table of the selected slot (selector 2: the current one); null
// for a selector that names no slot.
OAM_Class* Process_GetOAM(s32 selector);
// Draws the fader of the screen slot over everything its view drew.
void Process_DrawFader(s32 screen);

// ---------------------------------------------------------------------------
// Pointer input and process changes, as the touch point asks about them.
// Until the slots carry their touch flags and process changes exist, screen
// 0 takes pointer input and no change is ever under way.

// Whether the selected screen slot (0, 1, or 2 the current) takes pointer input.
bool Process_IsTouchScreen(s32 screen);
// Whether no process change is under way on the current screen.
bool Process_IsIdle();
