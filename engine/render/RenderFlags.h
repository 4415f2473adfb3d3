#pragma once
// The renderer's flag word (BR_* in BlueRoses.h) and the small switches kept
// with it: material mode, enabled lights, texture size limit, background.
#include "engine/core/Types.h"

namespace BlueRoses {

u32 GetFlags();
void SetFlags(u32 flags);
// Sets or clears the bits of mask.
void SetFlagBits(u32 mask, bool on);
// The mode SetMaterialMode (RenderState.h) set last.
u32 GetMaterialMode();
u32 GetEnabledLights();
void SetEnabledLights(u32 mask);
// Largest texture side the GL takes (0: unknown, no limit).
u16 GetMaxTextureSize();
void SetMaxTextureSize(u16 size);
u8 GetBackgroundMode();
u32 GetReserved();
s32 GetRefCount();
s32 GetBannerPosition();
void SetBannerPosition(s32 position);

}  // namespace BlueRoses
