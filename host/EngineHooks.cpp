/*
 * Runs the game's hook installation, then points the directory tools, the renderer's start and
 * video playback at host functions.
 */
#include "host/EngineHooks.h"

#include "engine/core/DirTools.h"
#include "engine/render/BlueRoses.h"
#include "game/behaviours/GameHooks.h"
#include "host/ProgressStatusBar.h"
#include "host/QGLViewBase.h"
#include "host/RVideo.h"

void InstallEngineHooks() {
  InstallGameHooks();
  SetDirToolsAbortQuestion(&ProgressStatusBar::IsAbortRequested);
  BlueRoses::SetStartHook(&QGLViewBase::ClearCurrentView);
  RVideo::InstallVideoPlayer();
}
