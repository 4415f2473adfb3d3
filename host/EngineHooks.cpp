#include "host/EngineHooks.h"

#include "engine/core/DirTools.h"
#include "engine/device/ControllerLayer.h"
#include "engine/device/PhotoCam.h"
#include "engine/device/Speech.h"
#include "engine/device/Touch.h"
#include "engine/device/WHEmulator.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/DebugOverlay.h"
#include "engine/render/RTexture.h"
#include "engine/render/RenderScreen.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/SceneHooks.h"
#include "host/ProgressStatusBar.h"
#include "host/QGLViewBase.h"
#include "host/RVideo.h"

namespace {

// The touch point asks the process slots and the renderer's screen.
bool CurrentScreenTakesTouch() { return Process_IsTouchScreen(Process_GetScreen(PROCESS_SELECT_CURRENT)); }
void DrawnScreenSize(s32 size[2]) {
  size[0] = BlueRoses::GetScreenWidth();
  size[1] = BlueRoses::GetScreenHeight();
}
void LogicalScreenSize(s32 size[2]) {
  size[0] = BlueRoses::GetLogicalWidth();
  size[1] = BlueRoses::GetLogicalHeight();
}

// The camera's frames go into the game's texture through the renderer, and
// its face rectangles are measured on the logical screen, as the touch point.
void UploadCameraFrame(RTexture* texture, const void* pixels, s32 width, s32 height) {
  texture->Upload(pixels, width, height);
}

void CameraDebugLine(const char* line) { DebugOverlay::Print("%s", line); }

// The remotes' debug block goes to the overlay at its pixel positions.
void RemoteDebugText(s32 x, s32 y, const char* text) { DebugOverlay::PrintAtPixel(x, y, "%s", text); }

}  // namespace

void InstallEngineHooks() {
  SetDirToolsAbortQuestion(&ProgressStatusBar::IsAbortRequested);
  BlueRoses::SetStartHook(&QGLViewBase::ClearCurrentView);
  PhotoCam::SetTextureUploader(&UploadCameraFrame);
  PhotoCam::SetScreenSizeQuery(&LogicalScreenSize);
  PhotoCam::SetDebugLinePrinter(&CameraDebugLine);
  RSpeech::SetProgressLog(&DebugOverlay::AddLogLine);
  WHEmulator::SetDebugLinePrinter(&CameraDebugLine);
  InstallSceneHooks();
  RVideo::InstallVideoPlayer();
  static const TouchHooks kTouch = {CurrentScreenTakesTouch, Process_IsIdle, DrawnScreenSize, LogicalScreenSize};
  RTouch::SetHooks(&kTouch);
  static const ControllerLayerHooks kRemotes = {LogicalScreenSize, RemoteDebugText};
  WiiController::SetHooks(&kRemotes);
}
