#pragma once
// The renderer's start-up in the engine's start-up chain
// (engine/core/CoreHooks.h): the devices' start-up, then what the devices
// ask the renderer.
//   - the camera uploads its frames into the game's texture through the
//     renderer, measures its face rectangles on the logical screen and
//     writes its debug lines on the debug overlay;
//   - the speech recogniser's thread writes its progress lines on the debug
//     overlay's log;
//   - the wireless link writes its debug lines on the debug overlay;
//   - the motion remotes scale to the logical screen and write their debug
//     block on the overlay at pixel positions;
//   - the touch point is centred on the drawn screen and its tilt scaled to
//     the logical screen (which screen takes touches is the scene's answer,
//     InstallSceneHooks).
// Calling it again changes nothing.
#include "engine/core/Types.h"

void InstallRenderHooks();

// The renderer's screen sizes as the hooks above answer them, for layers
// above that install hooks of their own: the drawn screen and the logical
// screen, width then height.
void RenderScreenSize(s32 size[2]);
void RenderLogicalSize(s32 size[2]);
