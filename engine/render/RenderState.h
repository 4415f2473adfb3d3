#pragma once
// The render-state word and the GL-facing services of the renderer: default
// GL state, fog and wireframe switches, GL texture objects, extension queries
// and the swap interval.
//
// All fixed-function GL state that varies between draws is one 32-bit
// render-state word; SetRenderState touches only the groups whose bits differ
// from the word applied last. That cache describes the current context only
// while nothing else changes those states: ResetGLState (or
// InvalidateRenderState) must run after another context was made current or
// foreign code changed them.
#include "engine/core/Types.h"

// Render-state word bits.
enum : u32 {
  RS_NO_CULL      = 0x1,
  RS_NO_ZWRITE    = 0x2,
  RS_NO_ZTEST     = 0x4,
  RS_ADDITIVE     = 0x8,
  RS_BLEND        = 0x10,
  RS_ADDITIVE_B   = 0x20,
  RS_FOG          = 0x40,
  RS_UNLIT        = 0x80,
  RS_SPECULAR     = 0x200,
  RS_STENCIL_1    = 0x800,
  RS_SPHEREMAP    = 0x2000,
  RS_LIGHT7_ONLY  = 0x4000,
  RS_STENCIL_2    = 0x10000000,
  RS_WIREFRAME    = 0x40000000,
  RS_DEFAULT      = 0x4090
};

// The GL entry points the render-state word goes through (GL enum values as
// u32). Tests install a recording table; null restores the system's.
struct RenderStateGL {
  void (*enable)(u32 cap);
  void (*disable)(u32 cap);
  void (*depthMask)(bool on);
  void (*blendFunc)(u32 src, u32 dst);
  void (*alphaFunc)(u32 func, f32 ref);
  void (*stencilFunc)(u32 func, s32 ref, u32 mask);
  void (*stencilOp)(u32 fail, u32 zfail, u32 zpass);
  void (*polygonMode)(u32 face, u32 mode);
  void (*lightModelfv)(u32 name, const f32* values);
  void (*lightModeli)(u32 name, s32 value);
  void (*materialfv)(u32 face, u32 name, const f32* values);
  void (*materialf)(u32 face, u32 name, f32 value);
  void (*colour)(u32 word);  // a colour word, bytes R, G, B, A
  void (*texGeni)(u32 coord, u32 name, s32 value);
  void (*matrixMode)(u32 mode);
  void (*loadIdentity)();
  void (*cullFace)(u32 face);
  void (*frontFace)(u32 mode);
  void (*depthFunc)(u32 func);
  void (*colorMaterial)(u32 face, u32 mode);
};
// Returns the table in use before.
const RenderStateGL* SetRenderStateGL(const RenderStateGL* gl);

// A GL texture with a CPU-side copy of its pixels.
struct BufferTexture {
  u32* pixels = nullptr;
  u32 id = 0;

  // An RGBA texture of w x h and a pixel block of w * h * 4 bytes (the third
  // argument is ignored); returns the pixels.
  u32* Create(s32 width, s32 height, u32 unused);
  void Release();
  u32* GetPixels() const { return pixels; }
  bool IsValid() const { return pixels != nullptr; }
  void Bind() const;
};

// Colour words: each component times 255, truncated.
u32 Float4ToColor(const f32 rgba[4]);
// Each byte (a * b) >> 8.
u32 ColorModulate(u32 a, u32 b);
// With level & 0xFF not 0: the three low bytes raised to it, alpha 0xFF.
u32 ColorRaiseToLevel(u32 c, s16 level);

class RTexture;

namespace BlueRoses {
// Applies a word: fog only while the renderer's fog flag is set; in
// wireframe mode every word is drawn translucent in the wire colour.
void SetRenderState(u32 word);
// The word as SetRenderState applies it under the current renderer flags.
u32 EffectiveRenderState(u32 word);
// Default GL state, and the default word applied in full.
void ResetGLState();
// The next SetRenderState applies every group, whatever was applied last.
void InvalidateRenderState();
u32 GetLastRenderState();

// Renderer flag 0x1 and GL_FOG together.
void EnableFog(bool on);
// Renderer flag 0x2 and the polygon mode of front and back faces.
void SetWireframe(bool on);
// One save slot for the renderer flag word.
void SaveFlags();
void RestoreFlags();
void SetFogEnd(f32 distance);
// Renderer flag 0x20.
void SetOcclusion(bool on);
void SetWireColor(u32 colour);
u32* GetWireColor();
// Material colours are multiplied by a non-zero tint.
void SetTint(u32 colour);
// 0: default ambient, white material ambient and colour material; 1: black
// material override; other values only stored.
void SetMaterialMode(u32 mode);
u32 GetDefaultAmbient();
// Whole-word search of the window system's GL extension string.
bool HasWGLExtension(const char* name);

// Whole-word search of the current context's extension string.
bool HasGLExtension(const char* name);
// Stores the interval and applies it when a swap-control extension exists.
void SetSwapInterval(u32 interval);

// An RGBA texture without pixels, linear filtering, clamped to its edges.
u32 CreateRGBATexture(s32 width, s32 height);
// Deletes *id when it is not 0 and sets it to 0.
void DeleteTexture(u32* id);

// The current frame's GL texture of the texture, 0 when none was made.
u32 GetTextureId(RTexture* texture);
// Makes the current frame's GL texture; 0 when it cannot be made.
u32 UploadTexture(RTexture* texture);
// Picks the frame shown now, makes its GL texture when needed and binds it;
// 1 when bound, 0 (texturing disabled) for null, while wireframe or texturing
// is off, or when no GL texture can be made.
s32 ApplyTexture(RTexture* texture);
// ApplyTexture, then the texture matrix: the UV scale and, for a scrolling
// texture, the scroll offset at the current game time. 1 when bound.
s32 BindTexture(RTexture* texture);
// The first of six maps that exists and whose current frame has a GL
// texture; null when none has.
RTexture* FindUploadedTexture(RTexture* const maps[6]);
}  // namespace BlueRoses
