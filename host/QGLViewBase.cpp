#include "host/QGLViewBase.h"

#include "engine/render/GlExtensions.h"

#include "engine/core/Platform.h"
#include "engine/core/Sampler.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FontPrint.h"
#include "engine/render/FrameServices.h"
#include "engine/render/OAM_Class.h"
#include "engine/render/Projection.h"
#include "engine/render/RenderState.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/View.h"
#include "engine/scene/ProcessManager.h"
#include "host/EngineHooks.h"

namespace {
// The view whose GL context is current, if any.
struct QGLViewState {
  QGLViewBase* currentView = nullptr;
};

QGLViewState& Views() {
  static QGLViewState s;
  return s;
}
}

QGLViewBase::QGLViewBase(s32 screen) : m_screen(screen) {
  InstallEngineHooks();
  BlueRoses::Init(0, 32768);
}

void QGLViewBase::SetUp() {
  if (m_setUp) return;
  m_setUp = true;
  m_overlay = DebugOverlay::Create(0);
}

QGLViewBase::~QGLViewBase() {
  if (Views().currentView == this) Views().currentView = nullptr;
  if (m_overlay) {
    DebugOverlay::SetInstance(m_overlay);
    DebugOverlay::Destroy();
  }
  BlueRoses::Shutdown();
}

QGLViewBase* QGLViewBase::GetCurrentView() { return Views().currentView; }
void QGLViewBase::ClearCurrentView() { Views().currentView = nullptr; }

void QGLViewBase::SetClientSize(u16 width, u16 height) {
  m_width = width;
  m_height = height;
}

void QGLViewBase::SetHooks(Hook frame, Hook afterCamera, void* user) {
  m_frameHook = frame;
  m_afterCameraHook = afterCamera;
  m_user = user;
}

void QGLViewBase::SetRenderCallback(RenderCallback callback, void* argument) {
  m_renderCallback = callback;
  m_renderArgument = argument;
}

void QGLViewBase::ApplyViewSettings() {
  BlueRoses::SetViewportOrigin(0, 0);
  BlueRoses::SetScreenSize(m_width, m_height);
  BlueRoses::SetAspect(m_width ? static_cast<f32>(m_height) / static_cast<f32>(m_width) : 0.75f);
  // The logical screen is the platform's console screen.
  BlueRoses::SetLogicalSize(static_cast<u16>(GetScreenWidth(GetPlatform())),
                            static_cast<u16>(GetScreenHeight(GetPlatform())));
  BlueRoses::SetWindowSize(m_width, m_height);
  BlueRoses::SetOrtho3D(m_ortho3D);
  // The views run without the guard-band check.
  BlueRoses::SetFlagBits(BR_GUARDBAND, false);
}

void QGLViewBase::TakeCamera() {
  if (!m_camera) return;
  BlueRoses::GetCamera() = *m_camera;
  BlueRoses::SetNearFar(m_camera->GetNear(), m_camera->GetFar());
  BlueRoses::SetFov(m_camera->GetFov());
}

void QGLViewBase::Frame() {
  SetUp();
  Process_SetCurrentScreen(m_screen);
  OAM_Class* sprites = Process_GetOAM(PROCESS_SELECT_CURRENT);
  View& camera = BlueRoses::GetCamera();

  // Frame set-up.
  Views().currentView = this;
  DebugOverlay::SetInstance(m_overlay);
  DebugOverlay::SetVisible(m_debugVisible);
  DebugOverlay::Clear();
  ApplyViewSettings();
  glEnable(GL_SCISSOR_TEST);
  glLineWidth(1.0f);
  glScissor(0, 0, m_width, m_height);
  glViewport(0, 0, m_width, m_height);
  BlueRoses::SetAmbientColor(0xFF000000);
  BlueRoses::SetGlowIntensity(0.0f);
  BlueRoses::EnableFog(false);
  BlueRoses::SetClearColor(m_clearColour, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (sprites) sprites->Clear();
  FontPrint::ResetAll();
  BlueRoses::ComputeProjection();
  BlueRoses::BeginFrame();
  View saved = camera;
  TakeCamera();

  if (m_frameHook) m_frameHook(this, m_user);
  if (m_renderCallback) BlueRoses::AddRenderCallback(m_renderCallback, m_renderArgument);

  TakeCamera();
  BlueRoses::SetNearFar(BlueRoses::GetNearPlane(), BlueRoses::GetFarPlane());
  BlueRoses::SetupProjection(0.0f, 16.0f);
  BlueRoses::LoadMatrix43(camera);
  if (m_afterCameraHook) m_afterCameraHook(this, m_user);
  if (m_camera) camera = saved;

  BlueRoses::DrawLoadingIcon();
  // The sampler bars are 2D lines: queued before the frame end, which draws
  // the line list (lines queued after it would be dropped by the next frame
  // start).
  g_SamplerList.Draw();
  BlueRoses::EndFrame(0);
  FontPrint::UpdateAll(1.0f);
  if (sprites) sprites->Flush();
  DebugOverlay::Draw();
  Process_DrawFader(m_screen);
}
