#pragma once
// The render-state word and the GL-facing services of the renderer: default
// GL state, fog and wireframe switches, GL texture objects, extension queries
// and the swap interval.
//
// Until the render-state word is built, SetRenderState and ResetGLState only
// remember the word applied last; the switches, the texture objects, the
// extension queries and the swap interval work.
#include "engine/core/Types.h"

class RTexture;

namespace BlueRoses {
void SetRenderState(u32 word);
void ResetGLState();
u32 GetLastRenderState();

// Renderer flag 0x1 and GL_FOG together.
void EnableFog(bool on);
// Renderer flag 0x2 and the polygon mode of front and back faces.
void SetWireframe(bool on);

// Whole-word search of the current context's extension string.
bool HasGLExtension(const char* name);
// Stores the interval and applies it when a swap-control extension exists.
void SetSwapInterval(u32 interval);

// An RGBA texture without pixels, linear filtering, clamped to its edges.
u32 CreateRGBATexture(s32 width, s32 height);
// Deletes *id when it is not 0 and sets it to 0.
void DeleteTexture(u32* id);

// Binds the texture for drawing (null: untextured); 1 when bound.
s32 BindTexture(RTexture* texture);
}  // namespace BlueRoses
