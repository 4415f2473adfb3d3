#define DORVELKIN_RENDERER_CORE
#include "engine/render/BlueRoses.h"
#include "engine/render/BlueRosesState.h"

#include "engine/core/NODE.h"

#include "engine/render/GlExtensions.h"

#include <cstdlib>

#include "engine/core/Assert.h"
#include "engine/render/DebugOverlay.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/core/RTimer.h"
#include "engine/device/Input.h"
#include "engine/render/Culling.h"
#include "engine/render/FrameServices.h"
#include "engine/render/Glow.h"
#include "engine/render/ImmediateDraw.h"
#include "engine/render/Occluders.h"
#include "engine/render/Projection.h"
#include "engine/render/RFlare.h"
#include "engine/render/RPBuffer.h"
#include "engine/render/RScene.h"
#include "engine/render/RImage.h"
#include "engine/render/RTexture.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"

namespace {

BlueRosesState g_state;
// What the host asks to run when the renderer starts (see SetStartHook).
BlueRoses::StartHook g_startHook = nullptr;

const char* const kProfilerCounters[] = {"polygons", "texture data", "texture palette", "OAM data",
                                         "OAM palette"};
const f32 kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const f32 kLodBias = -1.74f;
const s32 kBannerWrap = -819200;  // -200 pixels in 1/4096 pixel

// Empties a per-frame list and keeps its block for the next frame.
template <class T>
void EmptyList(Array<T>& list) {
  while (list.Count() > 0) list.RemoveAt(list.Count() - 1);
}

void FreeRenderCallbacks() {
  RenderCallbackNode* node = g_state.callbackHead;
  while (node) {
    RenderCallbackNode* next = node->next;
    std::free(node);
    node = next;
  }
  g_state.callbackHead = nullptr;
  g_state.callbackTail = nullptr;
  g_state.callbackCount = 0;
}

// Sets the light model and material defaults the frame draws with.
void ApplyDefaultMaterial() {
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, g_state.defaultAmbient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kWhite);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glEnable(GL_COLOR_MATERIAL);
}

void BuildState(u32 reserved, u32 capacity) {
  BlueRosesState& s = g_state;
  for (const char* name : kProfilerCounters) s.profiler.AddCounter(name);

  s.aspect = 0.75f;
  s.viewportX = 0;
  s.viewportY = 0;
  s.screenWidth = 640;
  s.screenHeight = 480;
  s.scissor[0] = 0;
  s.scissor[1] = 0;
  s.scissor[2] = 640;
  s.scissor[3] = 480;
  s.flags = BR_FLAGS_AT_START;
  s.loadingIcon = nullptr;
  BlueRoses::SetWindowSize(640, 480);
  s.camera.Init(nullptr);
  s.fov = s.fovDefault = 0.785398f;
  s.ortho3D = 0;
  s.nearPlane = 25.6f;
  s.farPlane = 2560000.0f;
  s.reserved = reserved;
  s.projectionScale3[0] = s.projectionScale3[1] = s.projectionScale3[2] = 1.0f;

  glShadeModel(GL_SMOOTH);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
    glMatrixMode(mode);
    glLoadIdentity();
  }
  glEnable(GL_NORMALIZE);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glEnable(GL_TEXTURE_2D);

  // Textures are always padded to powers of two, whatever the driver offers.
  GlExtensions::Start();
  BlueRoses::HasGLExtension("GL_ARB_texture_non_power_of_two");
  s.flags |= BR_PAD_POW2;

  s.vertexCache = static_cast<u8*>(std::malloc(VERTEX_CACHE_SIZE));
  s.vertexHalf = 0;
  s.vertexCursor = s.vertexCache;
  s.flags &= ~BR_FOG;
  glDisable(GL_FOG);
  s.flags |= BR_OCCLUSION;
  s.glowStrength = 0;
  s.glowExtra = 0;

  static const GLfloat planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  const GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
  for (int i = 0; i < 4; ++i) {
    glTexGeni(coords[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    glTexGenfv(coords[i], GL_EYE_PLANE, planes[i]);
  }

  s.background = nullptr;
  s.backgroundMode = BACKGROUND_NONE;
  s.backgroundAlpha = 255;

  s.swapControl = GlExtensions::HasSwapControl();
  s.swapInterval = 0;
  if (s.swapControl) GlExtensions::SetSwapInterval(0);

  s.points.Realloc(static_cast<s32>(capacity));
  s.lines.Realloc(static_cast<s32>(capacity));
  s.lights.Realloc(16);
  s.flares.Realloc(32);
  s.matrices.Realloc(32000);
  s.shadows.Init(256);
  FreeRenderCallbacks();

  s.table3D.Init(4096, 1024);
  s.tableOSD.Init(1024, 64);
  s.activeTable = &s.table3D;

  s.glowTextures[0] = BlueRoses::CreateRGBATexture(256, 128);
  s.glowTextures[1] = BlueRoses::CreateRGBATexture(512, 256);

  s.offscreen = new RPBuffer;
  if (s.offscreen->Create(1280, 1024, 24, 0, PBUFFER_ALPHA) && s.offscreen->MakeCurrent()) {
    BlueRoses::SetupProjection(0.0f, 16.0f);
    glViewport(7, 7, 249, 121);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glDisable(GL_SCISSOR_TEST);
    BlueRoses::ResetGLState();
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_COLOR_MATERIAL);
    BlueRoses::SetFog(0xFF000000, 256.0f, 128000.0f, 1.0f);
    s.offscreen->Restore();
    // That fog belongs to the off-screen context. The window's context keeps
    // fog off, and so must the flag: with it set, a fogged material would
    // switch on GL's default exponential fog there and draw black.
    s.flags &= ~BR_FOG;
  }

  BlueRoses::ClearOccluders();
  if (g_startHook) g_startHook();
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  s.maxTextureSize = static_cast<u16>(maxSize > 65535 ? 65535 : maxSize < 0 ? 0 : maxSize);

  LogInfo(LOG_ENGINE, "BlueRoses: max texture size: %d", static_cast<int>(s.maxTextureSize));
  LogInfo(LOG_ENGINE, "BlueRoses: texture non power of two: %s",
          (s.flags & BR_PAD_POW2) ? "Not Supported" : "Supported");
  LogInfo(LOG_ENGINE, "%s",
          "--------------------------------------------------------------------------------");

  s.loadingIconTimer[0] = 0.0f;
  s.loadingIconTimer[1] = 0.0f;
  RFile::SetLoadingIconHook(BlueRoses::ShowLoadingIcon);
}

void FreeState() {
  BlueRosesState& s = g_state;
  if (RFile::GetLoadingIconHook() == BlueRoses::ShowLoadingIcon) RFile::SetLoadingIconHook(nullptr);
  std::free(s.vertexCache);
  s.vertexCache = nullptr;
  s.vertexCursor = nullptr;
  s.points.Reset();
  s.lines.Reset();
  s.quads.Reset();
  s.table3D.Free();
  s.tableOSD.Free();
  if (s.offscreen) {
    s.offscreen->Destroy();
    delete s.offscreen;
    s.offscreen = nullptr;
  }
  s.lights.Reset();
  s.flares.Reset();
  s.matrices.Reset();
  s.shadows.Free();
  FreeRenderCallbacks();
  BlueRoses::ClearOccluders();
  BlueRoses::FreeBufferTextures();
  BlueRoses::DeleteTexture(&s.glowTextures[0]);
  BlueRoses::DeleteTexture(&s.glowTextures[1]);
  BlueRoses::FreeLoadingIcon();
  for (const char* name : kProfilerCounters) s.profiler.RemoveCounter(name);
}

}  // namespace

f32* ColorToFloat4(f32 out[4], u32 colour) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<f32>((colour >> (8 * i)) & 0xFF) * 0.003921569f;
  return out;
}

namespace BlueRoses {

BlueRosesState& GetState() { return g_state; }

bool IsRunning() { return g_state.refCount > 0; }

void SetStartHook(StartHook hook) { g_startHook = hook; }

void Init(u32 reserved, u32 pointAndLineCapacity) {
  if (++g_state.refCount > 1) return;
  BuildState(reserved, pointAndLineCapacity);
}

void Shutdown() {
  if (g_state.refCount < 1) return;
  if (--g_state.refCount < 1) FreeState();
}

void BeginFrame() {
  BlueRosesState& s = g_state;
  s.vertexHalf = static_cast<s8>(s.vertexHalf ^ 1);

  s.statDraws = 0;
  s.statPrimitives = 0;
  s.statPolygons = 0;
  s.statVertices = 0;
  // The global profiler's counters sum one frame at a time.
  s.profiler.BeginFrame();
  EmptyList(s.points);
  EmptyList(s.lines);
  EmptyList(s.quads);

  if (!(s.flags & BR_KEEP_LIGHTS)) {
    s.enabledLights = 0;
    for (s32 i = 0; i < s.lights.Count() && i < LIGHT_FIXED; ++i) glDisable(GL_LIGHT0 + i);
    EmptyList(s.lights);
  }
  EmptyList(s.flares);
  EmptyList(s.matrices);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  if (s.swapControl) GlExtensions::SetSwapInterval(s.swapInterval);

  glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, kLodBias);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, kWhite);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
  glEnable(GL_LINE_SMOOTH);
  glEnable(GL_POINT_SMOOTH);
  glDisable(GL_TEXTURE_2D);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnable(GL_NORMALIZE);

  s.table3D.Clear();
  s.tableOSD.Clear();
  s.vertexCursor = s.vertexCache ? s.vertexCache + s.vertexHalf * VERTEX_CACHE_HALF : nullptr;
  s.activeTable = &s.table3D;

  SetupLight7();
  ResetGLState();
  ApplyDefaultMaterial();
  s.materialMode = 0;
  s.tint = 0;

  glEnable(GL_SCISSOR_TEST);
  glScissor(s.viewportX, s.viewportY, s.screenWidth, s.screenHeight);
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  s.background = nullptr;
  s.backgroundMode = BACKGROUND_NONE;
  s.backgroundAlpha = 255;
  s.fov = s.fovDefault;

  FreeRenderCallbacks();
}

s32 AdvanceBanner(f32 frameTime) {
  BlueRosesState& s = g_state;
  s.bannerPosition = static_cast<s32>(frameTime * 131072.0f + static_cast<f32>(s.bannerPosition));
  s32 right = static_cast<s32>(s.screenWidth) * 4096;
  if (s.bannerPosition < kBannerWrap)
    s.bannerPosition = right;
  else if (s.bannerPosition > right)
    s.bannerPosition = kBannerWrap;
  return s.bannerPosition;
}

void EndFrame(u32 glow) {
  BlueRosesState& s = g_state;
  DebugOverlay* overlay = DebugOverlay::GetInstance();

  Input::PrintControllerInfo();
  if (overlay) overlay->DrawLog((static_cast<u32>(s.windowHeight) - 136u) >> 3);

  if (s.flags & BR_GUARDBAND) {
    if (overlay)
      overlay->PrintAtPixel(s.bannerPosition / 4096, 5,
                            "--------- Guardband check activated ----------");
    AdvanceBanner(RTimer::frameTime);
  }

  ApplyDefaultMaterial();
  s.materialMode = 0;
  s.activeTable = &s.table3D;
  DrawBackground();

  if (!(s.flags & BR_WIREFRAME)) {
    s.table3D.Draw();
  } else {
    const u32 saved = s.flags;
    s.flags &= ~BR_WIREFRAME;
    if (s.wireframeMode == 1) {
      s.flags &= ~BR_TEXTURING;
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      s.table3D.Draw();
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    } else if (s.wireframeMode == 2) {
      s.table3D.Draw();
    }
    s.flags = saved;
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(0.8f);
    SetupProjection(-0.2f, 16.0f);
    s.table3D.Draw();
    SetupProjection(0.0f, 16.0f);
  }

  for (RenderCallbackNode* node = s.callbackHead; node; node = node->next)
    node->function(node->argument);

  if (glow) {
    const u32 saved = s.flags;
    s.flags &= ~BR_WIREFRAME;
    DrawGlow();
    s.flags = saved;
  }

  for (s32 i = 0; i < s.flares.Count(); ++i) {
    RFlare* flare = s.flares[i];
    if (!flare) continue;
    flare->Update(RTimer::frameTime);
    flare->Draw();
  }

  s.profiler.Count("polygons", s.statPolygons);
  s.profiler.EndFrame();

  if (overlay && overlay->IsVisible()) {
    s.profiler.SetDisplayOffset(0);
    s.profiler.Draw(4, 62, 600, "global");
    s.table3D.PrintStats(s.screenWidth - 180, 0);
    s.tableOSD.PrintStats(s.screenWidth - 180, 30);
    DrawStats(s.screenWidth - 180, 60, 8);
  }

  glLineWidth(1.0f);
  SetRenderState(0x90);
  BindTexture(nullptr);

  DrawLines3D();
  DrawQuads3D();
  DrawQuads2D();

  s.activeTable = &s.tableOSD;
  SetRenderState(s.flags & ~BR_WIREFRAME);
  glClear(GL_DEPTH_BUFFER_BIT);
  glScissor(s.viewportX, s.viewportY, s.screenWidth, s.screenHeight);
  DrawOSD(0);
  glLineWidth(1.0f);
  SetRenderState(0x890);
  BindTexture(nullptr);
  Begin2D();
  DrawLines2D();
  End2D();
  glEnable(GL_LINE_SMOOTH);
  glDisable(GL_LINE_STIPPLE);

  if (s.points.Count() > 0) {
    const u32 saved = s.flags;
    s.flags &= ~BR_WIREFRAME;
    DrawPoints();
    s.flags = saved;
  }
}

void SetClearColor(u32 colour, f32 alpha) {
  glClearColor(static_cast<f32>(colour & 0xFF) / 255.0f,
               static_cast<f32>((colour >> 8) & 0xFF) / 255.0f,
               static_cast<f32>((colour >> 16) & 0xFF) / 255.0f, alpha);
}

void ClearDepth() {
  SetRenderState(g_state.flags & ~BR_WIREFRAME);
  glClear(GL_DEPTH_BUFFER_BIT);
}

void SetScissor(s16 x0, s16 y0, s16 x1, s16 y1) {
  BlueRosesState& s = g_state;
  s.scissor[0] = x0;
  s.scissor[1] = y0;
  s.scissor[2] = x1;
  s.scissor[3] = y1;
  s32 width = std::abs(static_cast<s16>(x1 - x0));
  s32 height = std::abs(static_cast<s16>(y1 - y0));
  s32 left = x0 < x1 ? x0 : x1;
  s32 top = y0 < y1 ? y0 : y1;
  glScissor(left, static_cast<s32>(s.screenHeight) - top - height, width, height);
  glEnable(GL_SCISSOR_TEST);
}

void SetAmbientColor(u32 colour) { ColorToFloat4(g_state.defaultAmbient, colour); }

void AddRenderCallback(void (*function)(void*), void* argument) {
  RenderCallbackNode* node = static_cast<RenderCallbackNode*>(std::malloc(sizeof(RenderCallbackNode)));
  if (!node) return;
  node->function = function;
  node->argument = argument;
  LinkNodeAtTail(g_state.callbackHead, g_state.callbackTail, node);
  ++g_state.callbackCount;
}

void AddFlare(RFlare* flare) { g_state.flares.Add(flare); }

void SetBackground(BackgroundMode mode, void* object, u8 alpha) {
  g_state.backgroundMode = mode;
  g_state.background = object;
  g_state.backgroundAlpha = alpha;
}

s32 BackgroundCrop(s32 imageWidth, s32 imageHeight, s32 windowWidth, s32 windowHeight) {
  if (IsDualScreen() || imageWidth <= 0 || imageHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
    return 0;
  f32 imageAspect = static_cast<f32>(imageWidth) / static_cast<f32>(imageHeight);
  f32 windowAspect = static_cast<f32>(windowWidth) / static_cast<f32>(windowHeight);
  f32 d = 1024.0f * (imageAspect - windowAspect) / imageAspect;
  return static_cast<s32>((d >= 0.0f ? d + 0.5f : d - 0.5f) * 0.5f);
}

void DrawBackground() {
  BlueRosesState& s = g_state;
  if ((s.flags & BR_WIREFRAME) || !(s.flags & BR_TEXTURING) || !s.background) return;
  if (s.backgroundMode == BACKGROUND_SCENE) {
    RScene* scene = static_cast<RScene*>(s.background);
    scene->SetAlpha((s.flags & BR_FOG) ? s.backgroundAlpha : 255);
    f32 savedNear = s.nearPlane, savedFar = s.farPlane;
    s.nearPlane = 2.56f;
    s.farPlane = 25600.0f;
    SetupProjection(0.0f, 16.0f);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    const f32* position = s.camera.GetPosition();
    glTranslatef(position[0], position[1], position[2]);
    if (s.ortho3D) {
      f32 scale = s.camera.GetOrthoDepth() / GetProjectionScale();
      glScalef(scale, scale, scale);
    }
    SetClipMask(0);
    scene->DrawFirstMesh();
    glPopMatrix();
    s.nearPlane = savedNear;
    s.farPlane = savedFar;
    SetupProjection(0.0f, 16.0f);
  } else if (s.backgroundMode == BACKGROUND_IMAGE) {
    RTexture* texture = static_cast<RTexture*>(s.background);
    if (!BindTexture(texture)) return;
    Begin2D();
    Apply2DCamera();
    SetRenderState(0x10000097);
    f32 hw = static_cast<f32>(static_cast<s32>(s.windowWidth * 0.5f));
    f32 hh = static_cast<f32>(static_cast<s32>(s.windowHeight * 0.5f));
    f32 u0 = static_cast<f32>(
        BackgroundCrop(texture->GetWidth(), texture->GetHeight(), s.windowWidth, s.windowHeight));
    u32 colour = (s.flags & BR_FOG) ? (static_cast<u32>(s.backgroundAlpha) << 24) | 0xFFFFFFu
                                    : 0xFFFFFFFFu;
    const f32 corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    const f32 uv[4][2] = {
        {u0, 2.548f}, {1024.0f - u0, 2.548f}, {1024.0f - u0, 1021.452f}, {u0, 1021.452f}};
    DrawTexturedQuad(corners, 0.0f, uv, colour);
    End2D();
  }
}

u32 BeginOSDProjection(s32 mode) {
  BlueRosesState& s = g_state;
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  const u32 fog = s.flags & BR_FOG;
  s.flags &= ~BR_FOG;
  if (mode == 0)
    SetFrustum(-0.5f, 0.5f, 0.5f, -0.5f, 51.2f, 2560000.0f, 1.0f, 0.0f, false);
  else if (mode == 1)
    SetFrustum(-0.5f, 0.5f, 1.0f, 0.0f, 51.2f, 2560000.0f, 1.0f, 0.0f, true);
  else if (mode == -1)
    SetFrustum(-0.5f, 0.5f, 0.0f, -1.0f, 51.2f, 2560000.0f, 1.0f, 0.0f, true);
  return fog;
}

void EndOSDProjection(u32 fog) {
  g_state.flags |= fog;
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void DrawOSD(s32 mode) {
  BlueRosesState& s = g_state;
  s.activeTable = &s.tableOSD;
  if (s.tableOSD.GetPacketCount() >= 1) {
    SetRenderState(s.flags & ~BR_WIREFRAME);
    glClear(GL_DEPTH_BUFFER_BIT);
    const u32 fog = BeginOSDProjection(mode);
    s.tableOSD.Draw();
    EndOSDProjection(fog);
  }
  s.activeTable = &s.table3D;
}

bool InitLoadingIcon(const char* name) {
  BlueRosesState& s = g_state;
  if (!(s.flags & BR_LOADING_ICON)) return true;
  RTexture* loadingIcon = s.loadingIcon;
  R_ASSERT_MSG(loadingIcon==(0), "Loading icon must be null at this point!");
  RTexture* texture = new RTexture;
  texture->SetFlags(texture->GetFlags() | TEXTURE_PIXEL_UNITS);
  if (texture->Load(name)) {
    bool fit = true;
    if (GetPlatform() == PLATFORM_DS) {
      fit = RImage::IsValidOAMImage(static_cast<u32>(texture->GetWidth()),
                                    static_cast<u32>(texture->GetHeight()),
                                    static_cast<u32>(texture->GetBitsPerPixel()));
      if (!fit)
        LogError(LOG_ENGINE, "%s: %dx%dx%dbit is not valid for OAM", name, texture->GetWidth(),
                 texture->GetHeight(), texture->GetBitsPerPixel());
    }
    if (fit) {
      // An icon held already is replaced, not leaked.
      delete s.loadingIcon;
      s.loadingIcon = texture;
      return true;
    }
  }
  delete texture;
  return false;
}

void SetTexturing(u32 on) {
  if (on)
    g_state.flags |= BR_TEXTURING;
  else
    g_state.flags &= ~BR_TEXTURING;
}

u32 GetTint() { return g_state.tint; }

}  // namespace BlueRoses
