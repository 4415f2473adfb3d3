#pragma once
// The glow pass's inputs and scratch: the two intensity bytes, the two GL
// textures it blurs through and the offscreen buffer.
#include "engine/core/Types.h"

class RPBuffer;

namespace BlueRoses {

u8 GetGlowStrength();
u8 GetGlowExtra();
void SetGlowBytes(u8 strength, u8 extra);
void SetGlowStrength(u8 strength);
void SetGlowExtra(u8 extra);
u32 GetGlowTexture(s32 index);
RPBuffer* GetOffscreen();
void SetOffscreen(RPBuffer* buffer);

// The renderer's start makes the glow textures and the off-screen buffer
// (set up for the glow passes) with both intensities 0; its stop frees them
// with the buffer textures and the read-back block.
void StartGlowBuffers();
void FreeGlowBuffers();

}  // namespace BlueRoses
