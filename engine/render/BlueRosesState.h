#pragma once
// The renderer core's own state: what BlueRoses keeps between calls.
//
// Only the renderer core includes this header; every other file (the rest of
// the engine, the host, tests and benchmarks) goes through the functions of
// the concern headers BlueRoses.h gathers (projection, screen, vertex cache,
// loading icon, frame statistics, glow buffers, flags and camera). A core
// file defines DORVELKIN_RENDERER_CORE before including it.
#ifndef DORVELKIN_RENDERER_CORE
#error "BlueRosesState.h belongs to the renderer core; use the functions of BlueRoses.h"
#endif
#include "engine/render/BlueRoses.h"

// A saved modelview matrix.
struct SavedMatrix {
  f32 m[16];
};

// One node of the render-callback list.
struct RenderCallbackNode {
  void (*function)(void*);
  void* argument;
  RenderCallbackNode* next;
  RenderCallbackNode* prev;
};

struct BlueRosesState {
  s32 refCount = 0;
  u32 reserved = 0;
  u32 flags = BR_FLAGS_AT_START;

  s16 viewportX = 0, viewportY = 0;
  u16 screenWidth = 640, screenHeight = 480;
  s16 scissor[4] = {0, 0, 640, 480};
  u16 windowWidth = 640, windowHeight = 480;
  u16 logicalWidth = 640, logicalHeight = 480;

  View camera;
  f32 nearPlane = 25.6f, farPlane = 2560000.0f;
  f32 fov = 0.785398f, fovDefault = 0.785398f;
  f32 aspect = 0.75f;
  f32 projectionScale3[3] = {1.0f, 1.0f, 1.0f};
  u32 ortho3D = 0;
  u8 glowStrength = 0, glowExtra = 0;

  void* background = nullptr;  // RScene in mode 1, RTexture in mode 2
  u8 backgroundMode = BACKGROUND_NONE;
  u8 backgroundAlpha = 255;

  u32 materialMode = 0;
  u8 wireframeMode = 0;
  u32 tint = 0;
  u32 enabledLights = 0;
  u32 swapInterval = 0;
  bool swapControl = false;
  u16 maxTextureSize = 0;

  RTexture* loadingIcon = nullptr;
  f32 loadingIconTimer[2] = {0.0f, 0.0f};

  OTable table3D;
  OTable tableOSD;
  OTable* activeTable = &table3D;

  u8* vertexCache = nullptr;
  s8 vertexHalf = 0;
  u8* vertexCursor = nullptr;

  s32 bannerPosition = -200;  // in 1/4096 pixel

  // Statistics of the frame.
  u16 statDraws = 0;
  u32 statPrimitives = 0, statPolygons = 0, statVertices = 0;

  // Per-frame lists.
  Array<PointCache> points;
  Array<LineCache> lines;
  Array<QuadCache> quads;
  Array<LightData*> lights;
  Array<RFlare*> flares;
  Array<SavedMatrix> matrices;
  ShadowList shadows;
  RenderCallbackNode* callbackHead = nullptr;
  RenderCallbackNode* callbackTail = nullptr;
  s32 callbackCount = 0;

  RPBuffer* offscreen = nullptr;
  u32 glowTextures[2] = {0, 0};
  RProfiler profiler;

  f32 defaultAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
};

namespace BlueRoses {

BlueRosesState& GetState();

}  // namespace BlueRoses
