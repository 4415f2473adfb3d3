#pragma once
// The loading icon's picture and its two screen timers (seconds). Showing and
// drawing it are FrameServices' (ShowLoadingIcon, DrawLoadingIcon).
#include "engine/core/Types.h"

class RTexture;

namespace BlueRoses {

RTexture* GetLoadingIcon();
void SetLoadingIcon(RTexture* icon);
f32 GetLoadingIconTimer(s32 screen);
void SetLoadingIconTimer(s32 screen, f32 seconds);

}  // namespace BlueRoses
