#pragma once
// Loading icon, background, glow strength and statistics of the renderer.
//
// Placeholder until these services are built: the loading icon is neither
// shown nor drawn, the glow strength and the statistics do nothing.
#include "engine/core/Types.h"

namespace BlueRoses {
// Shows the loading icon; every read open of a file calls it first.
void ShowLoadingIcon();
void DrawLoadingIcon();
void SetGlowIntensity(f32 intensity);
void DrawStats(s32 x, s32 y, s32 lineHeight);
}  // namespace BlueRoses
