/*
 * Runs the level process's operations on the current screen slot. Each one first copies that
 * slot's pool and level data into the current ones, and then works only through those. Init turns
 * the slot's parameter into a level name and loads it through the game object, and the other
 * operations read the loaded level back. A video-background level takes its own path through
 * VideoOf and skips the pool, the behaviour and the message boxes. ModalStep is the per-actor
 * callback Update uses while a modal message box is open.
 */
#include "engine/scene/LevelProcess.h"

#include <string>

#include "engine/core/Assert.h"
#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/core/RTimer.h"
#include "engine/device/Keyboard.h"
#include "engine/render/Lights.h"
#include "engine/render/Projection.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/ScreenMapping.h"
#include "engine/render/View.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/MenuProps.h"
#include "engine/scene/MsgBoxMgr.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"

namespace {

// Makes the current slot's pool and level data the current ones; every operation calls this before
// reading them.
void TakeCurrentLevel() {
  Process_SetCurPool(Process_GetPool(PROCESS_SELECT_CURRENT));
  Process_SetCurLevelData(Process_GetLevelData(PROCESS_SELECT_CURRENT));
}

// The video of a level's video background: what the host's player opened
// (LevelData::SetVideoPlayer), a LevelVideo.
LevelVideo* VideoOf(const LevelData* level) {
  // With no level, or any other background type, this gives null, and callers then treat the level
  // as a normal one.
  if (!level || level->GetBackgroundType() != LEVEL_BG_VIDEO) return nullptr;
  return static_cast<LevelVideo*>(level->GetBackgroundVideo());
}

// Video mode: the level plays a video background.
bool IsVideoLevel(const LevelData* level) { return VideoOf(level) != nullptr; }

// Under a modal message box: each Menu actor of the update list runs the
// "pointer" menu actor once, each Light runs itself.
s32 ModalStep(Actor* actor, void* arg) {
  // The pointer is found and updated once per Menu actor, so a list with two Menu actors updates
  // it twice.
  static const Hash kPointer("pointer");
  NodePool* pool = static_cast<NodePool*>(arg);
  switch (actor->GetClassId()) {
    case CLASS_MENU:
      if (Actor* pointer = pool->FindByName(kPointer)) pointer->Update();
      break;
    case CLASS_LIGHT:
      actor->Update();
      break;
    default:
      break;
  }
  return 1;
}

}  // namespace

void GenericProcess_Init() {
  TakeCurrentLevel();
  const uintptr_t param = Process_GetParam(PROCESS_SELECT_CURRENT);
  // PROCESS_NO_PARAM means no level was assigned, and the guard below stops there.
  const char* levelName = param == PROCESS_NO_PARAM ? nullptr : reinterpret_cast<const char*>(param);
  R_GUARD(levelName&&"ERROR: LEVEL DATA NOT ASSIGNED!!!");
  const char* name = levelName;
  if (GameInfo* game = GameInfo::Get()) {
    game->LoadLevel(name);
  } else {
    LogError(LOG_LEVELS, "GenericProcess_Init: level \"%s\" not loaded: there is no game object", name);
  }
  // Loading can replace the slot's pool and level data, so they are taken again before the video
  // is looked up.
  TakeCurrentLevel();
  if (LevelVideo* video = VideoOf(Process_GetCurLevelData())) video->Play();
}

void GenericProcess_Update() {
  TakeCurrentLevel();
  RKEYBOARD::Update();
  LevelData* level = Process_GetCurLevelData();
  if (!level) return;
  // A video level only steps its video: no timelines, message boxes, behaviour, actors or camera.
  if (IsVideoLevel(level)) {
    if (LevelVideo* video = VideoOf(level)) video->Update();
    return;
  }
  NodePool* pool = Process_GetCurPool();
  MenuProps* props = MenuProps::Get(PROCESS_SELECT_CURRENT);
  if (pool) {
    // Menu timelines run only while the screen's menu props exist and are ready; otherwise they
    // are paused.
    if (props && props->IsReady())
      pool->ResumeTimelines(CLASS_MENU);
    else
      pool->PauseTimelines(CLASS_MENU);
  }
  MsgBoxMgr::Update();
  if (!MsgBoxMgr::IsModal()) {
    CBehavior* behavior = Process_GetBehavior(PROCESS_SELECT_CURRENT);
    if (behavior && behavior->IsRunning())
      behavior->ElaborateTransitions(Process_GetSlot(PROCESS_SELECT_CURRENT));
    // The level behaviour may have left the level (nothing in it does so
    // today, but the pool is read again).
    if (NodePool* current = Process_GetCurPool()) current->Update();
  } else if (pool) {
    pool->ForEach(ModalStep, pool, true);
  }
  if (props) props->Update();
  if (GameInfo* game = GameInfo::Get()) game->UpdateCamera();
}

void GenericProcess_Draw() {
  TakeCurrentLevel();
  LevelData* level = Process_GetCurLevelData();
  if (!level) return;
  // Read once, so the restore at the end matches the zeroing even if drawing changes the box
  // state.
  const bool boxOpen = MsgBoxMgr::IsOpen();
  const f32 frameTime = RTimer::frameTime;
  // Everything drawn below, overlay included, sees a frame time of 0; the saved value is put back
  // afterwards.
  if (boxOpen) RTimer::frameTime = 0.0f;
  BlueRoses::SetNearFar(BlueRoses::GetNearPlane(), BlueRoses::GetFarPlane());
  BlueRoses::SetupProjection(0.0f, 1.0f);
  BlueRoses::LoadMatrix43(BlueRoses::GetCamera());
  BlueRoses::ApplyLights();
  level->Draw();
  if (NodePool* pool = Process_GetCurPool()) pool->Draw();
  MsgBoxMgr::Draw();
  if (void (*overlay)() = Process_GetOverlayCallback()) overlay();
  if (boxOpen) RTimer::frameTime = frameTime;
}

void GenericProcess_Refresh() { TakeCurrentLevel(); }

void GenericProcess_Exit() {
  TakeCurrentLevel();
  LevelData* level = Process_GetCurLevelData();
  if (!level) return;
  // A video level is only closed: it is neither flushed nor unloaded.
  if (IsVideoLevel(level)) {
    if (LevelVideo* video = VideoOf(level)) video->Close();
    return;
  }
  level->Flush();
  if (GameInfo* game = GameInfo::Get()) {
    Actor* followed = game->GetFollowedActor();
    // Cleared only when the followed actor belongs to the pool being unloaded, so the game object
    // keeps no actor of it.
    if (followed && followed->GetPool() == Process_GetCurPool()) game->SetFollowedActor(nullptr, 0);
    game->UnloadLevel();
  }
}

bool GenericProcess_LevelExists(const char* name) {
  // Null or empty names give false without a file check; "castle" is looked up as
  // "/levels/castle.bin".
  if (!name || !*name) return false;
  const std::string path = std::string("/levels/") + name + ".bin";
  return RFile::Exists(path.c_str());
}
