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
// Records the material mode without applying it: for callers that have set
// its GL state themselves.
void StoreMaterialMode(u32 mode);
u32 GetEnabledLights();
void SetEnabledLights(u32 mask);
// Largest texture side the GL takes (0: unknown, no limit).
u16 GetMaxTextureSize();
void SetMaxTextureSize(u16 size);
// The swap interval BeginFrame asks of the driver (SetSwapInterval sets it).
u32 GetSwapInterval();
// The light model's ambient colour each frame starts with (SetAmbientColor).
const f32* GetAmbientColor();
u8 GetBackgroundMode();
u32 GetReserved();
s32 GetRefCount();
s32 GetBannerPosition();
void SetBannerPosition(s32 position);

}  // namespace BlueRoses
