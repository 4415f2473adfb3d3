#include "host/EngineHooks.h"

#include "engine/core/DirTools.h"
#include "engine/render/BlueRoses.h"
#include "engine/scene/SceneHooks.h"
#include "host/ProgressStatusBar.h"
#include "host/QGLViewBase.h"
#include "host/RVideo.h"

void InstallEngineHooks() {
  InstallSceneHooks();
  SetDirToolsAbortQuestion(&ProgressStatusBar::IsAbortRequested);
  BlueRoses::SetStartHook(&QGLViewBase::ClearCurrentView);
  RVideo::InstallVideoPlayer();
}
