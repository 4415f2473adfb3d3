#include "host/EngineHooks.h"

#include "engine/core/DirTools.h"
#include "engine/device/Speech.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/DebugOverlay.h"
#include "engine/scene/SceneHooks.h"
#include "host/ProgressStatusBar.h"
#include "host/QGLViewBase.h"

void InstallEngineHooks() {
  SetDirToolsAbortQuestion(&ProgressStatusBar::IsAbortRequested);
  BlueRoses::SetStartHook(&QGLViewBase::ClearCurrentView);
  RSpeech::SetProgressLog(&DebugOverlay::AddLogLine);
  InstallSceneHooks();
}
