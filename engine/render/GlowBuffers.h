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
// The off-screen buffer (1280 x 1024, in a context of its own set up for the
// passes): none until the first glow or fog-mask pass makes it.
RPBuffer* GetOffscreen();
// Puts a buffer (or none) in its place; the passes then make none of their
// own until the renderer's next start.
void SetOffscreen(RPBuffer* buffer);

// The renderer's start makes the glow textures with both intensities 0; its
// stop frees them with the off-screen buffer, the buffer textures and the
// read-back block.
void StartGlowBuffers();
void FreeGlowBuffers();

}  // namespace BlueRoses
