#pragma once
// Glow, blur and the other full-frame passes through the off-screen target.
//
// Placeholder until the passes are built: the glow draws nothing and no
// buffer textures exist.
namespace BlueRoses {
void DrawGlow();
// Deletes the GL textures and pixel copies of the split-screen buffers that exist.
void FreeBufferTextures();
}  // namespace BlueRoses
