#include "host/EngineHooks.h"

#include "engine/core/DirTools.h"
#include "engine/device/Touch.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/RenderScreen.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/SceneHooks.h"
#include "host/ProgressStatusBar.h"
#include "host/QGLViewBase.h"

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

}  // namespace

void InstallEngineHooks() {
  SetDirToolsAbortQuestion(&ProgressStatusBar::IsAbortRequested);
  BlueRoses::SetStartHook(&QGLViewBase::ClearCurrentView);
  InstallSceneHooks();
  static const TouchHooks kTouch = {CurrentScreenTakesTouch, Process_IsIdle, DrawnScreenSize, LogicalScreenSize};
  RTouch::SetHooks(&kTouch);
}
