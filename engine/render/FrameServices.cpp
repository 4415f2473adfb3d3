#include "engine/render/FrameServices.h"

namespace BlueRoses {
void ShowLoadingIcon() {}
void DrawLoadingIcon() {}
void SetGlowIntensity(f32) {}
void DrawStats(s32, s32, s32) {}
}  // namespace BlueRoses
