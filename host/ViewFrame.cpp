/*
 * ViewFrame drives one GL view per frame. It brings the renderer's viewport, projection and camera
 * in from the view's size and its XCamera, clears, runs the hook tables and render callback, ends
 * the frame and draws the 2D extras. The renderer camera is global: a free or tool camera is
 * loaded into it before drawing; otherwise it is copied back after the frame so the XCamera holds
 * the game's last view. The frame that is running is kept in a file static. Helpers map client
 * pixels to a fitted logical screen and the game viewport.
 */
#include "host/ViewFrame.h"

#include "engine/render/GlExtensions.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Geometry.h"
#include "engine/core/Platform.h"
#include "engine/core/Sampler.h"
#include "engine/device/Keyboard.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FontPrint.h"
#include "engine/render/FrameServices.h"
#include "engine/render/ImmediateDraw.h"
#include "engine/render/OAM_Class.h"
#include "engine/render/Projection.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/View.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/ProcessManager.h"
#include "host/RVideo.h"
#include "host/ViewCamera.h"

namespace {
// The frame that runs now (or ran last).
struct ViewFrameState {
  // The destructor clears it when it points at that frame, so it never outlives its frame.
  ViewFrame* current = nullptr;
};

ViewFrameState& Frames() {
  static ViewFrameState s;
  return s;
}

constexpr f32 kGridExtent = 256000.0f;
constexpr f32 kPi = 3.14159265358979f;
}  // namespace

ViewFrame::ViewFrame(s32 screen, QGLViewBase* owner)
    : m_owner(owner), m_screen(screen), m_drawSamplers(owner == nullptr) {
  // Paired with BlueRoses::Shutdown in the destructor.
  BlueRoses::Init(0, 32768);
  m_camera.reset(new XCamera(nullptr));
}

ViewFrame::~ViewFrame() {
  // End hooks run first, while the camera and overlay still exist.
  CallHooks(VIEW_HOOK_END);
  if (Frames().current == this) Frames().current = nullptr;
  m_camera.reset();
  if (m_overlay) {
    // Destroy acts on the current instance, so this frame's overlay is made current first.
    DebugOverlay::SetInstance(m_overlay);
    DebugOverlay::Destroy();
    m_overlay = nullptr;
  }
  BlueRoses::Shutdown();
}

ViewFrame* ViewFrame::GetCurrent() { return Frames().current; }
void ViewFrame::ClearCurrent() { Frames().current = nullptr; }

void ViewFrame::SetUp() {
  // Frame calls this on every frame; the guard makes the overlay get created only on the first.
  if (m_setUp) return;
  m_setUp = true;
  m_overlay = DebugOverlay::Create(0);
}

void ViewFrame::AddHooks(const ViewHooks* hooks, void* user) {
  if (!hooks) return;
  m_hooks.push_back({hooks, user});
  // A table added after frames have begun still gets its start call, here and at once.
  if (hooks->start) hooks->start(m_owner, user);
}

namespace {
// A hook entry maps to a function pointer; an unknown entry gives null, so nothing is called for
// it.
ViewHooks::Hook Entry(const ViewHooks& hooks, s32 entry) {
  switch (entry) {
    case VIEW_HOOK_START: return hooks.start;
    case VIEW_HOOK_BEFORE_FRAME: return hooks.beforeFrame;
    case VIEW_HOOK_FRAME: return hooks.frame;
    case VIEW_HOOK_END: return hooks.end;
    default: return nullptr;
  }
}
}  // namespace

void ViewFrame::CallHooks(s32 entry) {
  // A hook may add a table: walk by index.
  for (size_t i = 0; i < m_hooks.size(); ++i)
    if (ViewHooks::Hook hook = Entry(*m_hooks[i].hooks, entry)) hook(m_owner, m_hooks[i].user);
  // The frame's own table (SetHooks) runs after every added table.
  if (ViewHooks::Hook hook = Entry(m_ownHooks, entry)) hook(m_owner, m_ownUser);
}

void ViewFrame::SetHooks(Hook beforeFrame, Hook frame, void* user) {
  m_ownHooks.beforeFrame = beforeFrame;
  m_ownHooks.frame = frame;
  m_ownUser = user;
}

void ViewFrame::SetRenderCallback(RenderCallback callback, void* argument) {
  m_renderCallback = callback;
  m_renderArgument = argument;
}

void ViewFrame::SetClientSize(u16 width, u16 height) {
  SetViewportSize(width, height);
  SetLogicalSize(width, height);
}

void ViewFrame::SetViewportSize(s32 width, s32 height) {
  // Rounded down to even sizes: 801x601 becomes 800x600.
  m_clientWidth = width & ~1;
  m_clientHeight = height & ~1;
}

void ViewFrame::SetLogicalSize(s32 width, s32 height) {
  m_logicalWidth = width;
  m_logicalHeight = height;
}

void ViewFrame::SetLevel(LevelData* level, NodePool* pool) {
  m_level = level;
  m_pool = pool;
  m_levelSet = true;
}

void ViewFrame::SetSelectionRect(s32 x1, s32 y1, s32 x2, s32 y2) {
  m_rect[0] = x1;
  m_rect[1] = y1;
  m_rect[2] = x2;
  m_rect[3] = y2;
}

// Letterboxes the logical screen in the client. With client 1000x600 and logical 640x480: 1000x480
// = 480000 > 600x640 = 384000, so w = 600x640/480 = 800 and h = 600, giving area (100, 0, 800,
// 600).
void ViewFrame::FitScreen(s32 clientWidth, s32 clientHeight, s32 logicalWidth, s32 logicalHeight, s32 area[4]) {
  const s64 cw = clientWidth, ch = clientHeight, lw = logicalWidth, lh = logicalHeight;
  area[0] = area[1] = 0;
  area[2] = clientWidth;
  area[3] = clientHeight;
  // A client smaller than 2 pixels, or no logical size, leaves the whole client as the area.
  if (cw < 2 || ch < 2 || lw <= 0 || lh <= 0) return;
  // The side that runs out first sets the scale: the width when
  // cw / lw <= ch / lh.
  s64 w = cw, h = ch;
  if (cw * lh <= ch * lw)
    h = cw * lh / lw;
  else
    w = ch * lw / lh;
  // Kept even, at least 2 and no larger than the client.
  w = std::clamp<s64>(w & ~s64{1}, 2, cw);
  h = std::clamp<s64>(h & ~s64{1}, 2, ch);
  area[0] = static_cast<s32>((cw - w) / 2);
  area[1] = static_cast<s32>((ch - h) / 2);
  area[2] = static_cast<s32>(w);
  area[3] = static_cast<s32>(h);
}

void ViewFrame::GetScreenArea(s32 area[4]) const {
  if (m_fitted) {
    FitScreen(m_clientWidth, m_clientHeight, m_logicalWidth, m_logicalHeight, area);
    return;
  }
  area[0] = area[1] = 0;
  area[2] = m_clientWidth;
  area[3] = m_clientHeight;
}

void ViewFrame::GetDrawArea(s32 area[4]) const {
  GetScreenArea(area);
  const s32 w = area[2], h = area[3];
  s32 r[4];
  // Without a game viewport, or with an empty area, the screen area is returned unchanged.
  if (w <= 0 || h <= 0 || !BlueRoses::GetGameViewport(m_screen, r)) return;
  // The game viewport counts its rows from the screen's bottom, as GL does.
  const s32 x0 = std::clamp(r[0], 0, w - 1), y0 = std::clamp(r[1], 0, h - 1);
  const s32 x1 = std::clamp(r[2], x0, w - 1), y1 = std::clamp(r[3], y0, h - 1);
  area[0] += x0;
  // With h = 600 and GL rows 0..299 (the bottom half), y0 = 0 and y1 = 299 give a top-down offset
  // of 600-1-299 = 300 and a height of 300.
  area[1] += h - 1 - y1;
  area[2] = x1 - x0 + 1;
  area[3] = y1 - y0 + 1;
}

void ViewFrame::ClientToScreen(const s32 client[2], s32 out[2]) const {
  s32 area[4];
  GetDrawArea(area);
  // Client pixels become pixels relative to the draw area's top-left corner.
  out[0] = client[0] - area[0];
  out[1] = client[1] - area[1];
}

void ViewFrame::ApplyScreen() {
  // The whole view or its fitted screen, or the game viewport of the screen
  // within it (GL counts rows from the bottom).
  s32 screen[4], area[4];
  GetScreenArea(screen);
  GetDrawArea(area);
  // The top-down area is turned to GL's bottom-up y within the client, and the view's origin is
  // added.
  const s32 x = m_originX + area[0], y = m_originY + (m_clientHeight - area[1] - area[3]), w = area[2], h = area[3];
  BlueRoses::SetViewportOrigin(static_cast<s16>(x), static_cast<s16>(y));
  BlueRoses::SetScreenSize(static_cast<u16>(w), static_cast<u16>(h));
  // Height over width; 0.75 when the width is 0.
  BlueRoses::SetAspect(w ? static_cast<f32>(h) / static_cast<f32>(w) : 0.75f);
  BlueRoses::SetCorrection(1.0f, 1.0f);
  if (m_camera) {
    View& camera = BlueRoses::GetCamera();
    // Only the View part is copied; near, far and field of view are set separately because XCamera
    // keeps them apart.
    camera = *m_camera;
    camera.SetNearFar(m_camera->GetNearDistance(), m_camera->GetFarDistance());
    BlueRoses::SetFov(m_camera->GetFieldOfView());
    camera.UpdateMatrix();
  }
  // The logical screen is the platform's console screen; the window size
  // sets the scale of the 2D layer over it: a fitted screen's own size, so
  // that the 2D layer grows with it. It sets the renderer camera's 2D
  // camera too, after the view's camera (which carries the last frame's)
  // was copied in: a free camera loaded later brings its own.
  BlueRoses::SetLogicalSize(static_cast<u16>(GetScreenWidth(GetPlatform())),
                            static_cast<u16>(GetScreenHeight(GetPlatform())));
  if (m_fitted)
    BlueRoses::SetWindowSize(static_cast<u16>(screen[2]), static_cast<u16>(screen[3]));
  else
    BlueRoses::SetWindowSize(static_cast<u16>(m_logicalWidth), static_cast<u16>(m_logicalHeight));
  BlueRoses::SetOrtho3D(m_ortho ? 1 : 0);
  BlueRoses::ComputeProjection(BlueRoses::GetAspect());
  BlueRoses::SetupProjection(0.0f);
}

void ViewFrame::StoreCamera() {
  // With a free or tool camera the renderer camera holds that camera, so copying it back would
  // overwrite the game's last view.
  if (m_freeCamera || m_toolCamera || !m_camera) return;
  const View& camera = BlueRoses::GetCamera();
  static_cast<View&>(*m_camera) = camera;
  m_camera->SetNearDistance(BlueRoses::GetNearPlane());
  m_camera->SetFarDistance(BlueRoses::GetFarPlane());
  m_camera->SetFieldOfView(BlueRoses::GetFov());
}

void ViewFrame::LoadFreeCamera() {
  // A tool camera takes precedence over the free camera; with neither, the renderer camera stays
  // the game's.
  const View* source = m_toolCamera;
  f32 nearPlane = 0.0f, farPlane = 0.0f, fov = 0.0f;
  if (source) {
    nearPlane = source->GetNear();
    farPlane = source->GetFar();
    fov = source->GetFov();
  } else if (m_freeCamera && m_camera) {
    source = m_camera.get();
    nearPlane = m_camera->GetNearDistance();
    farPlane = m_camera->GetFarDistance();
    fov = m_camera->GetFieldOfView();
  } else {
    return;
  }
  BlueRoses::GetCamera() = *source;
  BlueRoses::SetNearFar(nearPlane, farPlane);
  BlueRoses::SetFov(fov);
}

void ViewFrame::BeginViewFrame() {
  // Hooks and callbacks that call GetCurrent during this frame get this frame.
  Frames().current = this;
  DebugOverlay::SetInstance(m_overlay);
  DebugOverlay::SetVisible(m_overlayVisible ? 1 : 0);
  DebugOverlay::Clear();
  ApplyScreen();
  BlueRoses::SetFlagBits(BR_GUARDBAND, m_guardBand);
  glEnable(GL_SCISSOR_TEST);
  glLineWidth(1.0f);
  // Whole client first, so ClearBands can clear outside the fitted screen.
  glScissor(0, 0, m_clientWidth, m_clientHeight);
  glViewport(0, 0, m_clientWidth, m_clientHeight);
  BlueRoses::SetAmbientColor(0xFF000000);
  BlueRoses::SetGlowIntensity(0.0f);
  BlueRoses::EnableFog(false);
  // Black bands around a fitted screen first, then only the screen in the clear colour.
  ClearBands();
  BlueRoses::SetClearColor(m_clearColour, 0.0f);
  ScissorScreen();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Remembers the colour cleared with, so ClearAgainIfChanged can tell whether a new colour needs
  // a second clear.
  m_frameClearColour = m_clearColour;
  LayoutVideo();
}

void ViewFrame::ScissorScreen() {
  s32 area[4];
  GetScreenArea(area);
  glScissor(area[0], m_clientHeight - area[1] - area[3], area[2], area[3]);
}

void ViewFrame::ClearBands() {
  s32 area[4];
  GetScreenArea(area);
  // Nothing lies outside an area that covers the client.
  if (area[2] >= m_clientWidth && area[3] >= m_clientHeight) return;
  glScissor(0, 0, m_clientWidth, m_clientHeight);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

bool ViewFrame::ClearAgainIfChanged(u32 colour) {
  m_clearColour = colour;
  // Returns whether it cleared; the same colour does not clear again.
  if (colour == m_frameClearColour) return false;
  m_frameClearColour = colour;
  BlueRoses::SetClearColor(colour, 0.0f);
  ScissorScreen();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return true;
}

void ViewFrame::LayoutVideo() {
  // Only a level with a video background has anything to lay out.
  if (!m_level || m_level->GetBackgroundType() != LEVEL_BG_VIDEO) return;
  if (RVideo* video = RVideo::FromLevelVideo(m_level->GetBackgroundVideo()))
    if (video->HasMedia()) video->Layout();
}

void ViewFrame::BeginRenderFrame() {
  // The current process's sprite list starts each frame empty; it is flushed after the frame ends.
  if (OAM_Class* sprites = Process_GetOAM(PROCESS_SELECT_CURRENT)) sprites->Clear();
  FontPrint::ResetAll();
  BlueRoses::SetOrtho3D(m_ortho ? 1 : 0);
  BlueRoses::ComputeProjection(BlueRoses::GetAspect());
  BlueRoses::BeginFrame();
}

void ViewFrame::UpdateView() {
  if (m_camera) m_camera->Update();
  CallHooks(VIEW_HOOK_BEFORE_FRAME);
  if (m_renderCallback) BlueRoses::AddRenderCallback(m_renderCallback, m_renderArgument);
  // The grid and axes callbacks are queued only while IsKeepLittleEndian() holds.
  if (IsKeepLittleEndian()) {
    BlueRoses::AddRenderCallback(&ViewFrame::DrawGrid, this);
    if (m_axesOverlay) BlueRoses::AddRenderCallback(&ViewFrame::DrawAxesOverlay, this);
  }
}

void ViewFrame::Frame() {
  SetUp();
  Process_SetCurrentScreen(m_screen);
  if (m_levelSet) {
    Process_SetCurPool(m_pool);
    Process_SetCurLevelData(m_level);
  }
  // A game viewport belongs to the level it was set in: another level on the
  // screen starts from the whole view again.
  const u32 viewportSerial = BlueRoses::GetGameViewportSerial(m_screen);
  // A frame without a level counts as level 0.
  const u32 level = m_level ? m_level->GetSerial() : 0;
  // A new serial means the viewport was set again, so it belongs to the level on screen now. The
  // same serial with another level clears a viewport that is still set.
  if (viewportSerial != m_viewportSerial) {
    m_viewportSerial = viewportSerial;
    m_viewportLevel = level;
  } else if (level != m_viewportLevel && BlueRoses::GetGameViewport(m_screen, nullptr)) {
    BlueRoses::ClearGameViewport(m_screen);
  }
  View& camera = BlueRoses::GetCamera();
  View saved;
  // A tool camera only borrows the renderer camera: the game's camera is saved here and put back
  // once the frame hooks have run.
  if (m_toolCamera) saved = camera;

  BeginViewFrame();
  BeginRenderFrame();
  // Pressing Space (down now, not before) hands the view back to the game's camera.
  if (RKEYBOARD::IsEnabled() && RKEYBOARD::IsDown(KEY_SPACE) && !RKEYBOARD::WasDown(KEY_SPACE))
    m_freeCamera = false;
  // Loaded again after UpdateView, so a before-frame hook that moved the renderer camera cannot
  // override the free or tool camera.
  LoadFreeCamera();
  UpdateView();
  LoadFreeCamera();
  // The projection is reapplied after the camera switch so it uses the current near and far
  // planes.
  BlueRoses::SetNearFar(BlueRoses::GetNearPlane(), BlueRoses::GetFarPlane());
  BlueRoses::SetupProjection(0.0f);
  BlueRoses::LoadMatrix43(camera);
  CallHooks(VIEW_HOOK_FRAME);
  // Runs after the frame hooks, so the XCamera takes the camera the game finally used.
  StoreCamera();
  if (m_toolCamera) camera = saved;

  BlueRoses::DrawLoadingIcon();
  // The sampler graphs are 2D lines: queued before the frame end, which
  // draws the line list (lines queued after it would wait for the next
  // frame start, which drops them).
  if (m_drawSamplers) GetSamplerList().Draw();
  BlueRoses::EndFrame(0);
  // Drawn only when the rectangle has width or height.
  if (m_rect[2] != m_rect[0] || m_rect[3] != m_rect[1]) BlueRoses::DrawRect2D(m_rect, 0xFFC56A31u, 1);
  FontPrint::UpdateAll(1.0f);
  if (OAM_Class* sprites = Process_GetOAM(PROCESS_SELECT_CURRENT)) sprites->Flush();
  DebugOverlay::Draw();
  Process_DrawFader(m_screen);
}

void ViewFrame::SetStandardView(const RBox& box, s32 number) {
  XCamera* camera = m_camera.get();
  if (!camera) return;
  Rotmatrix rotation;
  bool turn = true;
  switch (number) {
    // Numbers 1 to 6 pick six axis-aligned views; any other number keeps the current rotation and
    // only refits the distance.
    case 1: rotation.SetRotY(0.0f); break;
    case 2: rotation.SetRotY(kPi); break;
    case 3: rotation.SetRotX(kPi / 2.0f); break;
    case 4: rotation.SetRotY(kPi / 2.0f); break;
    case 5: rotation.SetRotY(-kPi / 2.0f); break;
    case 6:
      rotation.SetRotX(-kPi / 2.0f);
      rotation.RotateY(kPi);
      break;
    default: turn = false; break;
  }
  if (turn)
    for (int i = 0; i < 9; ++i) camera->cameraMatrix.m[i] = rotation.m[i];
  camera->data.offsetX = 0.0f;
  camera->data.offsetY = 0.0f;
  camera->UpdateMatrix();
  // The box's corners in the camera's axes.
  f32 lo[3] = {520093696.0f, 520093696.0f, 520093696.0f};
  f32 hi[3] = {-520093696.0f, -520093696.0f, -520093696.0f};
  for (int corner = 0; corner < 8; ++corner) {
    RVector p, v;
    // Bits 0, 1 and 2 of the corner index decide whether x, y and z take the far side of the box,
    // giving all 8 corners.
    p.Set(box.pos[0] + ((corner & 1) ? box.size[0] : 0.0f), box.pos[1] + ((corner & 2) ? box.size[1] : 0.0f),
          box.pos[2] + ((corner & 4) ? box.size[2] : 0.0f));
    MulVectorRotmatrix(&v, &p, &camera->viewMatrix);
    const f32 c[3] = {v.x, v.y, v.z};
    for (int i = 0; i < 3; ++i) {
      if (c[i] < lo[i]) lo[i] = c[i];
      if (c[i] > hi[i]) hi[i] = c[i];
    }
  }
  // The half extent across, measured on the viewport's width.
  const f32 aspect = m_clientWidth ? static_cast<f32>(m_clientHeight) / static_cast<f32>(m_clientWidth) : 0.75f;
  const f32 halfWidth = (hi[0] - lo[0]) * 0.5f;
  const f32 halfHeight = (hi[1] - lo[1]) * 0.5f;
  // The fit follows whichever side runs out first: with aspect 0.75, halfWidth 100 and halfHeight
  // 90, 90 > 75 gives across = 90/0.75 = 120.
  const f32 across = halfHeight > halfWidth * aspect ? halfHeight / aspect : halfWidth;
  const f32 tangent = std::tan(camera->GetFieldOfView());
  // A zero or negative tangent falls back to the near distance.
  f32 distance = tangent > 0.0f ? across / tangent : camera->GetNearDistance();
  if (distance < camera->GetNearDistance()) distance = camera->GetNearDistance();
  if (distance > 25600000.0f) distance = 25600000.0f;
  for (int i = 0; i < 3; ++i) m_target[i] = box.pos[i] + box.size[i] * 0.5f;
  camera->SetTarget(m_target, nullptr);
  camera->SetDistance(distance);
  camera->Update();
  ApplyScreen();
}

// Spacing is 256 times a power of ten that grows with d: d = 3000 gives ceil(log10(11.7)) = 2, so
// 25600 (the cap, a tenth of the extent) and 10 lines. d = 100 gives 256 and 1000 lines. A
// negative d keeps 256, and 0 gives false.
bool ViewFrame::GridSpacing(f32 d, f32* spacing, s32* count) {
  if (d == 0.0f) return false;
  f32 s = 256.0f;
  if (d > 0.0f) {
    const f32 n = std::ceil(std::log10(d / 256.0f));
    s = std::pow(10.0f, n) * 256.0f;
  }
  if (s < 256.0f) s = 256.0f;
  if (s > kGridExtent * 0.1f) s = kGridExtent * 0.1f;
  *spacing = s;
  *count = static_cast<s32>(kGridExtent / s);
  return true;
}

u8 ViewFrame::GridAlpha(f32 pitch) {
  // Pitch 0 gives a = 1 and alpha 8; a pitch of ±pi/2 gives a = 0 and alpha 176, so the grid is
  // strongest seen straight down.
  const f32 a = std::fabs(std::fabs(pitch) - kPi / 2.0f) * (2.0f / kPi);
  return static_cast<u8>(static_cast<s32>((1.0f - a) * 168.0f + 8.0f));
}

void ViewFrame::DrawGrid(void* argument) {
  ViewFrame* self = static_cast<ViewFrame*>(argument);
  if (!self->m_grid || !self->m_camera) return;
  const f32 p = BlueRoses::GetProjectionScale();
  if (p == 0.0f) return;
  // The camera height over the projection scale sets how fine the grid is.
  const f32 d = self->m_camera->GetPosition()[1] / p * 32.0f;
  f32 spacing = 0.0f;
  s32 count = 0;
  if (!GridSpacing(d, &spacing, &count)) return;
  RVector origin;
  origin.Set(0.0f, 0.0f, 0.0f);
  const u8 alpha = GridAlpha(self->m_camera->cameraMatrix.PitchTo(origin));
  // The grid colour keeps its RGB; only the alpha follows the pitch.
  self->m_gridColour = (self->m_gridColour & 0x00FFFFFFu) | (static_cast<u32>(alpha) << 24);
  BlueRoses::SetRenderState(0x91);
  glEnable(GL_STENCIL_TEST);
  // A pixel passes only while its stencil value is below 1 and is then set to 1, so overlapping
  // lines blend once per pixel.
  glStencilFunc(GL_GREATER, 1, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  self->DrawGridLines(spacing, count);
  glStencilFunc(GL_ALWAYS, 0, 0xFF);
}

namespace {
// Colours are packed with red in the low byte and alpha in the high byte.
void GlColour(u32 c) {
  glColor4ub(static_cast<GLubyte>(c), static_cast<GLubyte>(c >> 8), static_cast<GLubyte>(c >> 16),
             static_cast<GLubyte>(c >> 24));
}
// A line in the y = 0 plane as two segments meeting at its middle.
void GroundLine(f32 x0, f32 z0, f32 x1, f32 z1) {
  const f32 mx = (x0 + x1) * 0.5f, mz = (z0 + z1) * 0.5f;
  // Ground z is negated on the way to GL.
  glVertex3f(x0, 0.0f, -z0);
  glVertex3f(mx, 0.0f, -mz);
  glVertex3f(mx, 0.0f, -mz);
  glVertex3f(x1, 0.0f, -z1);
}
}  // namespace

void ViewFrame::DrawGridLines(f32 s, s32 count) {
  BlueRoses::BindTexture(nullptr);
  BlueRoses::SetRenderState(0x91);
  const f32 h = kGridExtent / 2.0f;
  glDisable(GL_LINE_SMOOTH);
  glLineWidth(1.0f);
  GlColour(m_gridAxesColour);
  glBegin(GL_LINES);
  // The two axes and the four border lines of the extent, in the axes colour.
  GroundLine(-h, 0.0f, h, 0.0f);
  GroundLine(0.0f, -h, 0.0f, h);
  GroundLine(-h, -h, h, -h);
  GroundLine(-h, h, h, h);
  GroundLine(-h, -h, -h, h);
  GroundLine(h, -h, h, h);
  glEnd();
  glLineWidth(0.8f);
  GlColour(m_gridColour);
  const s32 m = count / 2;
  // The reach and each line position are cut to whole units.
  const f32 reach = static_cast<f32>(static_cast<s32>(static_cast<f32>(m) * s));
  glBegin(GL_LINES);
  // Lines at multiples of the spacing on both axes, skipping 0, where the axis line already lies.
  for (s32 k = m; k > -m; --k) {
    if (k == 0) continue;
    const f32 c = static_cast<f32>(static_cast<s32>(static_cast<f32>(k) * s));
    GroundLine(-reach, c, reach, c);
    GroundLine(c, -reach, c, reach);
  }
  glEnd();
  glDisable(GL_LINE_SMOOTH);
  glLineWidth(1.0f);
}

void ViewFrame::DrawAxesOverlay(void* argument) {
  ViewFrame* self = static_cast<ViewFrame*>(argument);
  DebugOverlay::PrintAtPixel(4, BlueRoses::GetScreenHeight() - 14, self->m_ortho ? "O" : "P");
  // The axes go into a 64x64 viewport at (2, 2).
  BlueRoses::Begin2DViewport(2, 2, 64, 64);
  const View& camera = BlueRoses::GetCamera();
  RMatrix m;
  // Only the rotation is taken; the fixed translation keeps the axes at one spot in front of the
  // small viewport.
  for (int i = 0; i < 9; ++i) m.m[i] = camera.viewMatrix.m[i];
  m.t[0] = 24.0f;
  m.t[1] = 40.0f;
  m.t[2] = 2560.0f;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  BlueRoses::LoadMatrix43Plain(&m);
  BlueRoses::Scale(20.0f);
  BlueRoses::DrawAxes(0, 0, 7);
  glPopMatrix();
  BlueRoses::End2D();
}
