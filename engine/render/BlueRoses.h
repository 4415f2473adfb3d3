#pragma once
// BlueRoses: the OpenGL renderer that imitates the console's video hardware.
//
// This header is the index of the renderer: the concern headers below give
// the functions over its state (camera and projection values, screen, vertex
// cache, loading icon, frame statistics, glow buffers, flags, frame lists);
// the state struct itself is the renderer core's own, in its private header.
//
// It is one set of global state, not an object. Every GL view of the host
// starts it with Init and stops it with Shutdown; the two calls are counted,
// so the state is built by the first Init and freed by the last Shutdown.
// The frame of one view is bracketed by BeginFrame, which resets every
// per-frame list, counter and GL default, and EndFrame, which turns what the
// frame queued into GL calls in a fixed order. Everything here runs on the
// GUI thread with the drawn view's GL context current; the state has no lock.
#include "engine/core/Array.h"
#include "engine/core/RProfiler.h"
#include "engine/core/Types.h"
#include "engine/render/Lights.h"
#include "engine/render/OTable.h"
#include "engine/render/QueuedDraw.h"
#include "engine/render/View.h"

// The renderer's concerns, each behind its own functions.
#include "engine/render/FrameLists.h"
#include "engine/render/FrameStats.h"
#include "engine/render/GlowBuffers.h"
#include "engine/render/LoadingIcon.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/RenderFlags.h"
#include "engine/render/RenderScreen.h"
#include "engine/render/VertexCache.h"

class RFlare;
class RPBuffer;
class RScene;
class RTexture;
struct LightData;

// Renderer flag word.
enum : u32 {
  BR_FOG             = 0x1,     // fog on
  BR_WIREFRAME       = 0x2,     // wireframe
  BR_KEEP_LIGHTS     = 0x4,     // BeginFrame keeps the light list
  BR_GUARDBAND       = 0x8,     // guard-band check
  BR_OCCLUSION       = 0x20,    // occlusion culling
  BR_DEPTH_256       = 0x80,    // depth in 1/256 units, forced near clipping
  BR_DARK_WIRE       = 0x100,   // dark wire colour
  BR_MIPMAP          = 0x200,   // mipmapped, linearly filtered texture upload
  BR_PAD_POW2        = 0x400,   // textures padded to powers of two
  BR_LOADING_ICON    = 0x800,   // loading icon enabled
  BR_ICON_SCREEN0    = 0x1000,  // loading icon shown on screen 0
  BR_ICON_SCREEN1    = 0x2000,  // loading icon shown on screen 1
  BR_TEXTURING       = 0x4000,  // binding textures has effect
  BR_FLAGS_AT_START  = 0x4100
};

enum BackgroundMode : u8 { BACKGROUND_NONE = 0, BACKGROUND_SCENE = 1, BACKGROUND_IMAGE = 2 };

// out = the colour word's bytes R, G, B, A (R the low byte) scaled to 0..1.
f32* ColorToFloat4(f32 out[4], u32 colour);

namespace BlueRoses {

bool IsRunning();

// Reference count + 1; the first call builds the state.
void Init(u32 reserved, u32 pointAndLineCapacity);
// A function the first Init calls once the GL state is set up; the host
// installs it at start-up (its views forget which of them was current).
typedef void (*StartHook)();
void SetStartHook(StartHook hook);
// Reference count - 1; the call that stops the last user frees the state. A
// call while the renderer is stopped changes nothing.
void Shutdown();

// Starts the frame of the current view.
void BeginFrame();
// Draws the frame's queued work; a non-zero argument runs the glow pass after
// the 3D table.
void EndFrame(u32 glow);

// Clear colour from the word's red, green and blue bytes and the separate
// alpha; the word's own alpha byte is ignored.
void SetClearColor(u32 colour, f32 alpha);
// Clears the depth buffer with depth writes on.
void ClearDepth();
// Scissor box from two corners in screen pixels measured from the screen's
// top-left corner (wherever the screen's origin puts it in the window).
void SetScissor(s16 x0, s16 y0, s16 x1, s16 y1);
void SetAmbientColor(u32 colour);

void AddRenderCallback(void (*function)(void*), void* argument);
void AddFlare(RFlare* flare);

void SetBackground(BackgroundMode mode, void* object, u8 alpha);
void DrawBackground();
// Horizontal crop, in 1024ths of the texture, that fits a background picture
// of the image's aspect into the window's (0 in dual-screen mode).
s32 BackgroundCrop(s32 imageWidth, s32 imageHeight, s32 windowWidth, s32 windowHeight);
// The projection of on-screen packets (mode as DrawOSD's), pushed with fog
// off; the result goes back to EndOSDProjection, which restores both.
u32 BeginOSDProjection(s32 mode);
void EndOSDProjection(u32 fog);
void DrawOSD(s32 mode);

// Prepares the loading icon from the named picture (only while the icon is
// enabled); false when it cannot be loaded or is unfit.
bool InitLoadingIcon(const char* name);

void SetTexturing(u32 on);
u32 GetTint();

// Advances the guard-band banner by a frame time (seconds); returns its
// position in 1/4096 pixel.
s32 AdvanceBanner(f32 frameTime);

}  // namespace BlueRoses
