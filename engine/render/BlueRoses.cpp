/*
 * Starts and stops the renderer and draws each frame through the fixed-function OpenGL pipeline.
 * Init and Shutdown are counted: BuildState runs on the first Init and sets up the GL defaults,
 * the renderer's services and the loading-icon hook, and FreeState undoes the services on the last
 * Shutdown. Each frame, BeginFrame resets lights, frame lists, matrices, GL state, the draw tables
 * and the background, and clears the screen. Drawing code then queues into the 3D and OSD tables.
 * EndFrame draws the background and the 3D table, then callbacks, glow, flares, profiler, queued
 * lines and quads, the OSD table, 2D lines and points. All functions share the one RendererState.
 */
#include "engine/render/BlueRoses.h"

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
#include "engine/render/VertexCache.h"

namespace {

// What the renderer keeps between calls that none of its concern modules
// owns: how many starts are open, the host's start hook, the reserved word,
// the scissor, the background, the guardband banner, the wireframe mode,
// whether the driver lets us set the swap interval, and the global profiler.
struct RendererState {
  // Count of Init calls not yet matched by Shutdown; state is built on 0 to 1 and freed on 1 to 0.
  s32 refCount = 0;
  u32 reserved = 0;
  BlueRoses::StartHook startHook = nullptr;
  // Corners as last given to SetScissor (x0, y0, x1, y1); BuildState resets them to 640 by 480.
  s16 scissor[4] = {0, 0, 640, 480};
  void* background = nullptr;  // RScene in mode 1, RTexture in mode 2
  u8 backgroundMode = BACKGROUND_NONE;
  u8 backgroundAlpha = 255;
  s32 bannerPosition = -200;  // in 1/4096 pixel
  u8 wireframeMode = 0;
  // Whether BeginFrame may pass the swap interval to the driver each frame.
  bool swapControl = false;
  RProfiler profiler;
};

RendererState& State() {
  // A function-local static, built on first use, so any function here may read it even before
  // Init.
  static RendererState state;
  return state;
}

// Registered with the profiler by BuildState and removed by FreeState; EndFrame fills "polygons"
// each frame.
const char* const kProfilerCounters[] = {"polygons", "texture data", "texture palette", "OAM data",
                                         "OAM palette"};
const f32 kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// Set as the texture LOD bias each BeginFrame; a negative bias picks sharper mipmap levels.
const f32 kLodBias = -1.74f;
const s32 kBannerWrap = -819200;  // -200 pixels in 1/4096 pixel

// Sets the light model and material defaults the frame draws with.
void ApplyDefaultMaterial() {
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, BlueRoses::GetAmbientColor());
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kWhite);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  // With colour material on, later glColor calls set the material's colour.
  glEnable(GL_COLOR_MATERIAL);
}

// Runs only on the first Init; capacity goes to StartFrameLists.
void BuildState(u32 reserved, u32 capacity) {
  RendererState& s = State();
  for (const char* name : kProfilerCounters) s.profiler.AddCounter(name);

  BlueRoses::StartScreen();
  s.scissor[0] = 0;
  s.scissor[1] = 0;
  s.scissor[2] = 640;
  s.scissor[3] = 480;
  BlueRoses::SetFlags(BR_FLAGS_AT_START);
  BlueRoses::SetLoadingIcon(nullptr);
  BlueRoses::SetWindowSize(640, 480);
  BlueRoses::StartProjection();
  s.reserved = reserved;

  glShadeModel(GL_SMOOTH);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // All three matrix stacks start at identity.
  for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
    glMatrixMode(mode);
    glLoadIdentity();
  }
  glEnable(GL_NORMALIZE);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glEnable(GL_TEXTURE_2D);

  // Textures are always padded to powers of two, whatever the driver offers.
  GlExtensions::Start();
  // The query's answer is not used: padding is switched on next regardless, so the log line below
  // always reports non-power-of-two textures as not supported.
  BlueRoses::HasGLExtension("GL_ARB_texture_non_power_of_two");
  BlueRoses::SetFlagBits(BR_PAD_POW2, true);

  BlueRoses::StartVertexCache();
  BlueRoses::SetFlagBits(BR_FOG, false);
  glDisable(GL_FOG);
  BlueRoses::SetFlagBits(BR_OCCLUSION, true);

  // Eye-linear generation with identity planes makes s, t, r and q equal the eye-space x, y, z and
  // w. It is only configured here, not enabled.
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
  BlueRoses::SetSwapInterval(0);

  BlueRoses::StartFrameLists(capacity);
  BlueRoses::StartGlowBuffers();

  BlueRoses::ClearOccluders();
  // The host's hook runs once the frame lists, glow buffers and occluders are ready.
  if (s.startHook) s.startHook();
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // Clamped into u16: a driver reply of 16384 stays, a negative one becomes 0.
  BlueRoses::SetMaxTextureSize(static_cast<u16>(maxSize > 65535 ? 65535 : maxSize < 0 ? 0 : maxSize));

  LogInfo(LOG_ENGINE, "BlueRoses: max texture size: %d", static_cast<int>(BlueRoses::GetMaxTextureSize()));
  LogInfo(LOG_ENGINE, "BlueRoses: texture non power of two: %s",
          (BlueRoses::GetFlags() & BR_PAD_POW2) ? "Not Supported" : "Supported");
  LogInfo(LOG_ENGINE, "%s",
          "--------------------------------------------------------------------------------");

  BlueRoses::SetLoadingIconTimer(0, 0.0f);
  BlueRoses::SetLoadingIconTimer(1, 0.0f);
  // File loads now call ShowLoadingIcon; FreeState removes the hook.
  RFile::SetLoadingIconHook(BlueRoses::ShowLoadingIcon);
}

void FreeState() {
  RendererState& s = State();
  // The hook is cleared only while it is still this renderer's, so one installed by others since
  // stays.
  if (RFile::GetLoadingIconHook() == BlueRoses::ShowLoadingIcon) RFile::SetLoadingIconHook(nullptr);
  BlueRoses::StopVertexCache();
  BlueRoses::FreeFrameLists();
  BlueRoses::ClearOccluders();
  BlueRoses::FreeGlowBuffers();
  BlueRoses::FreeLoadingIcon();
  for (const char* name : kProfilerCounters) s.profiler.RemoveCounter(name);
}

}  // namespace

f32* ColorToFloat4(f32 out[4], u32 colour) {
  // Bytes low to high become red, green, blue, alpha scaled by 1/255: 0x80FF0000 gives (0, 0, 1,
  // 0.502).
  for (int i = 0; i < 4; ++i) out[i] = static_cast<f32>((colour >> (8 * i)) & 0xFF) * 0.003921569f;
  return out;
}

namespace BlueRoses {

bool IsRunning() { return State().refCount > 0; }

RProfiler& GetProfiler() { return State().profiler; }
u8 GetBackgroundMode() { return State().backgroundMode; }
u32 GetReserved() { return State().reserved; }
s32 GetRefCount() { return State().refCount; }
s32 GetBannerPosition() { return State().bannerPosition; }
void SetBannerPosition(s32 position) { State().bannerPosition = position; }

void SetStartHook(StartHook hook) { State().startHook = hook; }

void Init(u32 reserved, u32 pointAndLineCapacity) {
  // Nested calls only count; their arguments are ignored.
  if (++State().refCount > 1) return;
  BuildState(reserved, pointAndLineCapacity);
}

void Shutdown() {
  // A Shutdown without a matching Init does nothing, so the count never goes below zero.
  if (State().refCount < 1) return;
  if (--State().refCount < 1) FreeState();
}

void BeginFrame() {
  RendererState& s = State();
  TurnVertexCache();

  SetFrameStats(FrameStats{0, 0, 0, 0});
  // The global profiler's counters sum one frame at a time.
  s.profiler.BeginFrame();
  // Unless BR_KEEP_LIGHTS is set, the enabled-light count is zeroed. GL lights are disabled up to
  // the smaller of the list's count and LIGHT_FIXED. EmptyFrameLists is told whether the lights go
  // too.
  const bool dropLights = !(GetFlags() & BR_KEEP_LIGHTS);
  if (dropLights) {
    SetEnabledLights(0);
    for (s32 i = 0; i < GetLightList().Count() && i < LIGHT_FIXED; ++i) glDisable(GL_LIGHT0 + i);
  }
  EmptyFrameLists(dropLights);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  if (s.swapControl) GlExtensions::SetSwapInterval(GetSwapInterval());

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

  GetTable3D().Clear();
  GetTableOSD().Clear();
  // Draws go to the 3D table until DrawOSD or EndFrame switches to the OSD table.
  SetActiveTable(&GetTable3D());

  SetupLight7();
  ResetGLState();
  ApplyDefaultMaterial();
  StoreMaterialMode(0);
  SetTint(0);

  // The scissor is reset to the whole viewport, undoing any SetScissor of the previous frame,
  // before the full clear.
  glEnable(GL_SCISSOR_TEST);
  glScissor(GetViewportX(), GetViewportY(), GetScreenWidth(), GetScreenHeight());
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  // The background lasts one frame: SetBackground must follow BeginFrame in every frame that shows
  // one.
  s.background = nullptr;
  s.backgroundMode = BACKGROUND_NONE;
  s.backgroundAlpha = 255;
  SetFov(GetFovDefault());

  FreeRenderCallbacks();
}

s32 AdvanceBanner(f32 frameTime) {
  RendererState& s = State();
  // Position in 1/4096 pixel, moving 32 pixels per unit of frameTime: a frameTime of 0.5 adds
  // 65536, i.e. 16 pixels.
  s.bannerPosition = static_cast<s32>(frameTime * 131072.0f + static_cast<f32>(s.bannerPosition));
  s32 right = static_cast<s32>(GetScreenWidth()) * 4096;
  // Past 200 pixels left of the screen it jumps to the right edge (2621440 for a 640-wide screen),
  // past the right edge back to -200 pixels.
  if (s.bannerPosition < kBannerWrap)
    s.bannerPosition = right;
  else if (s.bannerPosition > right)
    s.bannerPosition = kBannerWrap;
  return s.bannerPosition;
}

void EndFrame(u32 glow) {
  RendererState& s = State();
  DebugOverlay* overlay = DebugOverlay::GetInstance();

  Input::PrintControllerInfo();
  // Rows of 8 pixels below the top 136: a 480-pixel window gives (480 - 136) >> 3 = 43.
  if (overlay) overlay->DrawLog((static_cast<u32>(GetWindowHeight()) - 136u) >> 3);

  if (GetFlags() & BR_GUARDBAND) {
    if (overlay)
      overlay->PrintAtPixel(s.bannerPosition / 4096, 5,
                            "--------- Guardband check activated ----------");
    AdvanceBanner(RTimer::frameTime);
  }

  ApplyDefaultMaterial();
  StoreMaterialMode(0);
  SetActiveTable(&GetTable3D());
  DrawBackground();
  PlaceScreenPlaneMatrices();

  // In wireframe mode the fill passes run with BR_WIREFRAME cleared. Mode 1 draws depth only,
  // colour writes masked and texturing off, so the later line pass shows only edges not hidden.
  // Mode 2 draws the solid scene. The saved flags then bring wireframe back for the line pass,
  // drawn under SetupProjection(-0.2f, 16.0f) and restored to 0.0f after.
  if (!(GetFlags() & BR_WIREFRAME)) {
    GetTable3D().Draw();
  } else {
    const u32 saved = GetFlags();
    SetFlagBits(BR_WIREFRAME, false);
    if (s.wireframeMode == 1) {
      SetFlagBits(BR_TEXTURING, false);
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      GetTable3D().Draw();
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    } else if (s.wireframeMode == 2) {
      GetTable3D().Draw();
    }
    SetFlags(saved);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(0.8f);
    SetupProjection(-0.2f, 16.0f);
    GetTable3D().Draw();
    SetupProjection(0.0f, 16.0f);
  }

  CallRenderCallbacks();

  if (glow) {
    // Glow is drawn with wireframe off; the saved flags restore it after.
    const u32 saved = GetFlags();
    SetFlagBits(BR_WIREFRAME, false);
    DrawGlow();
    SetFlags(saved);
  }

  // Each flare advances by the frame time before it draws; empty slots are skipped.
  for (s32 i = 0; i < GetFlareList().Count(); ++i) {
    RFlare* flare = GetFlareList()[i];
    if (!flare) continue;
    flare->Update(RTimer::frameTime);
    flare->Draw();
  }

  // The frame's polygon count is recorded before the profiler closes the frame.
  s.profiler.Count("polygons", GetFrameStats().polygons);
  s.profiler.EndFrame();

  if (overlay && overlay->IsVisible()) {
    s.profiler.SetDisplayOffset(0);
    s.profiler.Draw(4, 62, 600, "global");
    GetTable3D().PrintStats(GetScreenWidth() - 180, 0);
    GetTableOSD().PrintStats(GetScreenWidth() - 180, 30);
    DrawStats(GetScreenWidth() - 180, 60, 8);
  }

  glLineWidth(1.0f);
  SetRenderState(0x90);
  BindTexture(nullptr);

  DrawLines3D();
  DrawQuads3D();
  DrawQuads2D();

  // The OSD is drawn over the 3D scene: the active table switches and depth is cleared first.
  SetActiveTable(&GetTableOSD());
  SetRenderState(GetFlags() & ~BR_WIREFRAME);
  glClear(GL_DEPTH_BUFFER_BIT);
  glScissor(GetViewportX(), GetViewportY(), GetScreenWidth(), GetScreenHeight());
  DrawOSD(0);
  glLineWidth(1.0f);
  SetRenderState(0x890);
  BindTexture(nullptr);
  Begin2D();
  DrawLines2D();
  End2D();
  glEnable(GL_LINE_SMOOTH);
  glDisable(GL_LINE_STIPPLE);

  // Queued points draw last, with wireframe off for them only.
  if (GetQueuedPoints().Count() > 0) {
    const u32 saved = GetFlags();
    SetFlagBits(BR_WIREFRAME, false);
    DrawPoints();
    SetFlags(saved);
  }
}

void SetClearColor(u32 colour, f32 alpha) {
  // Low byte red, then green and blue; alpha is given apart.
  glClearColor(static_cast<f32>(colour & 0xFF) / 255.0f,
               static_cast<f32>((colour >> 8) & 0xFF) / 255.0f,
               static_cast<f32>((colour >> 16) & 0xFF) / 255.0f, alpha);
}

void ClearDepth() {
  SetRenderState(GetFlags() & ~BR_WIREFRAME);
  glClear(GL_DEPTH_BUFFER_BIT);
}

// Corners may come in any order. GL counts scissor rows from the bottom, so the top edge is turned
// around: screen height 480, y0 10, y1 50 give height 40 and y = viewportY + 480 - 10 - 40 =
// viewportY + 430.
void SetScissor(s16 x0, s16 y0, s16 x1, s16 y1) {
  RendererState& s = State();
  s.scissor[0] = x0;
  s.scissor[1] = y0;
  s.scissor[2] = x1;
  s.scissor[3] = y1;
  s32 width = std::abs(static_cast<s16>(x1 - x0));
  s32 height = std::abs(static_cast<s16>(y1 - y0));
  s32 left = x0 < x1 ? x0 : x1;
  s32 top = y0 < y1 ? y0 : y1;
  glScissor(GetViewportX() + left, GetViewportY() + static_cast<s32>(GetScreenHeight()) - top - height, width,
            height);
  glEnable(GL_SCISSOR_TEST);
}

void SetBackground(BackgroundMode mode, void* object, u8 alpha) {
  State().backgroundMode = mode;
  State().background = object;
  State().backgroundAlpha = alpha;
}

// Horizontal crop per side in 1024ths of the picture, positive when the picture is wider than the
// window. A 1024x512 picture in 640x480: d = 341.33, (341.33 + 0.5) * 0.5 truncates to 170,
// showing 170..854. It is 0 on dual screen or for any size not above zero.
s32 BackgroundCrop(s32 imageWidth, s32 imageHeight, s32 windowWidth, s32 windowHeight) {
  if (IsDualScreen() || imageWidth <= 0 || imageHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
    return 0;
  f32 imageAspect = static_cast<f32>(imageWidth) / static_cast<f32>(imageHeight);
  f32 windowAspect = static_cast<f32>(windowWidth) / static_cast<f32>(windowHeight);
  f32 d = 1024.0f * (imageAspect - windowAspect) / imageAspect;
  return static_cast<s32>((d >= 0.0f ? d + 0.5f : d - 0.5f) * 0.5f);
}

void DrawBackground() {
  RendererState& s = State();
  // Nothing is drawn in wireframe, with texturing off or without a background.
  if ((GetFlags() & BR_WIREFRAME) || !(GetFlags() & BR_TEXTURING) || !s.background) return;
  if (s.backgroundMode == BACKGROUND_SCENE) {
    RScene* scene = static_cast<RScene*>(s.background);
    // The background's own alpha applies only while fog is on; otherwise it draws opaque.
    scene->SetAlpha((GetFlags() & BR_FOG) ? s.backgroundAlpha : 255);
    f32 savedNear = GetNearPlane(), savedFar = GetFarPlane();
    // Near and far planes of 2.56 and 25600 are used for the scene, which is drawn centred on the
    // camera. The caller's planes and projection are restored after.
    SetNearPlane(2.56f);
    SetFarPlane(25600.0f);
    SetupProjection(0.0f, 16.0f);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    const f32* position = GetCamera().GetPosition();
    glTranslatef(position[0], position[1], position[2]);
    if (GetOrtho3D()) {
      // In orthographic 3D the scene is scaled by the ortho depth over the projection scale.
      f32 scale = GetCamera().GetOrthoDepth() / GetProjectionScale();
      glScalef(scale, scale, scale);
    }
    SetClipMask(0);
    scene->DrawFirstMesh();
    glPopMatrix();
    SetNearPlane(savedNear);
    SetFarPlane(savedFar);
    SetupProjection(0.0f, 16.0f);
  } else if (s.backgroundMode == BACKGROUND_IMAGE) {
    RTexture* texture = static_cast<RTexture*>(s.background);
    // A texture that cannot be bound leaves no background this frame.
    if (!BindTexture(texture)) return;
    // Nothing reads a background picture back: once on the GL side its
    // pixels (a screen's worth, padded to powers of two) need not stay.
    texture->FreeUploadedPixels();
    Begin2D();
    Apply2DCamera();
    SetRenderState(0x10000097);
    // Half window sizes, truncated to whole pixels, put the quad's corners on the window's edges
    // around the 2D origin.
    f32 hw = static_cast<f32>(static_cast<s32>(GetWindowWidth() * 0.5f));
    f32 hh = static_cast<f32>(static_cast<s32>(GetWindowHeight() * 0.5f));
    f32 u0 = static_cast<f32>(
        BackgroundCrop(texture->GetWidth(), texture->GetHeight(), GetWindowWidth(), GetWindowHeight()));
    // With fog the quad stays white and takes backgroundAlpha as its alpha.
    u32 colour = (GetFlags() & BR_FOG) ? (static_cast<u32>(s.backgroundAlpha) << 24) | 0xFFFFFFu : 0xFFFFFFFFu;
    const f32 corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    // The corners in 1024ths of the picture, turned into the texture's own
    // units: a texture in pixel units (a behaviour's background, put in
    // place with the low option) would show the picture in a corner of the
    // screen otherwise.
    f32 su = 1.0f, sv = 1.0f;
    if (texture->GetFlags() & TEXTURE_PIXEL_UNITS) {
      su = static_cast<f32>(texture->GetWidth()) / 1024.0f;
      sv = static_cast<f32>(texture->GetHeight()) / 1024.0f;
    }
    const f32 uv[4][2] = {{u0 * su, 2.548f * sv},
                          {(1024.0f - u0) * su, 2.548f * sv},
                          {(1024.0f - u0) * su, 1021.452f * sv},
                          {u0 * su, 1021.452f * sv}};
    DrawTexturedQuad(corners, 0.0f, uv, colour);
    End2D();
  }
}

// Pushes the projection, turns fog off and returns the fog bit it had for EndOSDProjection. Modes
// 0, 1 and -1 each set their frustum; any other mode keeps the pushed projection as it was.
u32 BeginOSDProjection(s32 mode) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  const u32 fog = GetFlags() & BR_FOG;
  SetFlagBits(BR_FOG, false);
  if (mode == 0)
    SetFrustum(-0.5f, 0.5f, 0.5f, -0.5f, 51.2f, 2560000.0f, 1.0f, 0.0f, false);
  else if (mode == 1)
    SetFrustum(-0.5f, 0.5f, 1.0f, 0.0f, 51.2f, 2560000.0f, 1.0f, 0.0f, true);
  else if (mode == -1)
    SetFrustum(-0.5f, 0.5f, 0.0f, -1.0f, 51.2f, 2560000.0f, 1.0f, 0.0f, true);
  return fog;
}

void EndOSDProjection(u32 fog) {
  // fog is 0 or BR_FOG, so only a fog bit that was on is set again.
  SetFlagBits(fog, true);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void DrawOSD(s32 mode) {
  SetActiveTable(&GetTableOSD());
  // An empty OSD table costs nothing: no depth clear, no projection change.
  if (GetTableOSD().GetPacketCount() >= 1) {
    SetRenderState(GetFlags() & ~BR_WIREFRAME);
    glClear(GL_DEPTH_BUFFER_BIT);
    const u32 fog = BeginOSDProjection(mode);
    GetTableOSD().Draw();
    EndOSDProjection(fog);
  }
  SetActiveTable(&GetTable3D());
}

bool InitLoadingIcon(const char* name) {
  // With loading icons off there is nothing to load and that counts as success.
  if (!(GetFlags() & BR_LOADING_ICON)) return true;
  RTexture* loadingIcon = GetLoadingIcon();
  R_ASSERT_MSG(loadingIcon==(0), "Loading icon must be null at this point!");
  RTexture* texture = new RTexture;
  texture->SetFlags(texture->GetFlags() | TEXTURE_PIXEL_UNITS);
  if (texture->Load(name)) {
    bool fit = true;
    // On the DS the picture must also be a valid OAM image; otherwise it is refused with an error
    // line.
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
      delete GetLoadingIcon();
      SetLoadingIcon(texture);
      return true;
    }
  }
  // A picture that failed to load or to fit is freed, and false returned.
  delete texture;
  return false;
}

void SetTexturing(u32 on) {
  // Any nonzero value turns texturing on.
  if (on)
    SetFlagBits(BR_TEXTURING, true);
  else
    SetFlagBits(BR_TEXTURING, false);
}

}  // namespace BlueRoses
