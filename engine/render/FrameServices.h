#pragma once
// Loading icon, background, glow strength and statistics of the renderer.
//
// Until these services are built, showing the loading icon only keeps the
// current screen's shown bit and timer; drawing it, the glow strength and the
// statistics do nothing.
#include "engine/core/Types.h"

namespace BlueRoses {
// Shows (on = 1) or hides (on = 0) the loading icon of the current screen,
// only while the icon is enabled; every read open of a file calls it first.
// Showing an icon already shown changes nothing; showing starts the screen's
// timer at -delay.
void ShowLoadingIcon(s32 on, f32 delay);
void DrawLoadingIcon();
void SetGlowIntensity(f32 intensity);
void DrawStats(s32 x, s32 y, s32 lineHeight);
}  // namespace BlueRoses
