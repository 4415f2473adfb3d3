/*
 * Keeps the game object's process-wide values in one function-local state record, reachable only
 * through State(), and implements level loading, level unloading and camera switching on top of
 * the process functions. LoadLevel builds a pool and level data and registers them on the current
 * screen before anything is read from disk; UnloadSlotLevel later deletes them and drops any
 * camera or followed actor that lived in that pool. Camera requests only record a target, a mode
 * and m_cameraPending. UpdateCamera takes one request per call, activates the chosen actor and
 * copies its lens into the renderer's view. The destructor unloads every screen's level before it
 * releases the shared lists those levels draw on.
 */
#include "engine/scene/GameInfo.h"

#include <cstring>

#include "engine/core/DB.h"
#include "engine/core/GameString.h"
#include "engine/core/Log.h"
#include "engine/core/RFile.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/device/Input.h"
#include "engine/device/RSound.h"
#include "engine/device/Speech.h"
#include "engine/render/ColorResource.h"
#include "engine/render/FontPrint.h"
#include "engine/render/RScene.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/RenderFlags.h"
#include "engine/render/RenderState.h"
#include "engine/render/View.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/EngineAIs.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/MenuProps.h"
#include "engine/scene/Camera.h"
#include "engine/scene/CameraAIs.h"
#include "engine/scene/MsgBoxMgr.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"

namespace {

// Built on first use, so the constructor can publish itself before anything else has run; lensHook
// starts at the default, and the setter below never stores null.
struct GameInfoState {
  GameInfo* game = nullptr;
  u8 soundRollOff = 1;
  u8 cameraIndex = 0;
  CameraLensHook lensHook = Camera_GetLens;
};

GameInfoState& State() {
  static GameInfoState s;
  return s;
}

// Deletes every resource of a shared list, whatever its references.
template <class List>
void DeleteAll(List& list) {
  // Takes the last element each time and forces its count to 1, so one Release drops it however
  // many holders remain; the loop ends only once Release has taken every resource out of the list.
  while (list.Count() > 0) {
    auto* resource = list.At(list.Count() - 1);
    resource->refCount = 1;
    list.Release(resource);
  }
}

}  // namespace

// Only x and y of the rest position are used, as the view's offsets; the rest rotation, turned
// into Euler angles, replaces all three rotation fields.
void PlaceViewAtRest(View& view, const RTransform& rest) {
  view.data.offsetX = rest.position.x;
  view.data.offsetY = rest.position.y;
  RVector euler;
  rest.rotation.ToEuler(euler);
  view.data.rotX = euler.x;
  view.data.rotY = euler.y;
  view.data.rotZ = euler.z;
}

void GameInfo_SetCameraLensHook(CameraLensHook hook) { State().lensHook = hook ? hook : Camera_GetLens; }
u8 GameInfo_GetSoundRollOff() { return State().soundRollOff; }
void GameInfo_SetSoundRollOff(u8 on) { State().soundRollOff = on; }
u8 GameInfo_GetPublishedCameraIndex() { return State().cameraIndex; }

GameInfo* GameInfo::Get() { return State().game; }

// Reset(150) runs before the object is published, and Init calls Reset(100) later, so the kept
// value is 150 only until Init.
GameInfo::GameInfo() {
  RegisterEngineAIs();
  Reset(150);
  State().game = this;
}

GameInfo::~GameInfo() {
  // The slots' levels hold scenes and fonts of the shared lists: they go
  // first, on each screen that still has one.
  const s32 current = Process_GetScreen(PROCESS_SELECT_CURRENT);
  bool unloaded = false;
  // UnloadSlotLevel works on the current screen, so each screen holding a pool or level data is
  // made current in turn; the earlier current screen is restored only when something was unloaded
  // and that screen index is non-negative.
  for (s32 screen = 0; screen < PROCESS_SCREEN_COUNT; ++screen) {
    ProcessSlot* slot = Process_GetSlot(screen);
    if (!slot || (!slot->GetPool() && !slot->GetLevelData())) continue;
    Process_SetCurrentScreen(screen);
    UnloadSlotLevel();
    unloaded = true;
  }
  if (unloaded && current >= 0) Process_SetCurrentScreen(current);
  DB::Disconnect();
  GameString::Release();
  ClearFontList();
  ClearSceneList();
  ColorResource::FreeAll();
  RSound::ReleaseAll();
  Input::Shutdown();
  m_cameras.Clear();
  // The published pointer is cleared only when it is this object, so destroying another GameInfo
  // leaves the published one in place.
  if (State().game == this) State().game = nullptr;
}

void GameInfo::Reset(u8 value) {
  // The camera pointer is cleared without Deactivate, so an active camera actor stays active.
  m_camera = nullptr;
  m_cameraPending = 0;
  m_cameraMode = 0;
  m_cameraIndex = -1;
  m_byteFF = 0xFF;
  m_resetValue = value;
  m_byteFF2 = 0xFF;
  m_byte0 = 0;
  m_exchange = 1;
  m_firstKindCount = 0;
  m_followed = nullptr;
  m_followedWord = 0;
  std::memset(m_playerName, 0, sizeof m_playerName);
  m_musicVolume = 127;
  m_sfxVolume = 127;
  State().soundRollOff = 1;
  RSound::SetMusicVolume(m_musicVolume);
  RSound::SetSfxVolume(m_sfxVolume);
}

void GameInfo::Init(uintptr_t, uintptr_t) {
  DB::Connect();
  RFile::PushDir(false);
  if (RFile::ChangeDir("/database", false)) ColorResource::Load("ColorList");
  RFile::PopDir(false);
  RTimer::Reset();
  GetRandom().Seed(static_cast<u32>(RTimer::ReadMillis()));
  Reset(100);
  m_initByte = 0;
}

void GameInfo::Update() {}

s32 GameInfo::LoadLevel(const char* name) {
  if (!name) {
    LogError(LOG_LEVELS, "GameInfo::LoadLevel: no level name");
    return 0;
  }
  // Without a current slot nothing changes and 0 is returned.
  ProcessSlot* slot = Process_GetSlot(PROCESS_SELECT_CURRENT);
  if (!slot) return 0;
  // A level the slot still holds (a video background keeps its level at
  // Exit) is unloaded before the new one takes its place.
  if (slot->GetPool() || slot->GetLevelData()) UnloadSlotLevel();
  BlueRoses::GetCamera().Init(nullptr);
  // A level starts with the sounds' roll-off on and the renderer's glow flag
  // set, whatever a camera sequence of the level before left (one cut short
  // by the level change never runs its end).
  State().soundRollOff = 1;
  BlueRoses::SetFlagBits(CAMERA_SEQUENCE_RENDER_FLAG, true);

  // Pool and level data are registered as the process's current objects and in the slot before
  // Load, so code run during loading finds them. On any later failure they stay registered, empty
  // or partial, until the next LoadLevel or UnloadSlotLevel deletes them.
  NodePool* pool = new NodePool;
  LevelData* level = new LevelData;
  level->Flush();
  // The pool's screen index is 0 for the main slot and 1 for any other slot.
  pool->SetScreen(slot->IsMain() ? 0u : 1u);
  Process_SetCurPool(pool);
  Process_SetCurLevelData(level);
  Process_SetPool(pool, PROCESS_SELECT_CURRENT);
  Process_SetLevelData(level, PROCESS_SELECT_CURRENT);
  Process_SetBehavior(nullptr, PROCESS_SELECT_CURRENT);

  RFile::ChangeDir("/levels", false);
  const s32 loaded = level->Load(name);
  // An aborted load returns 0 without the error that a failed load logs.
  if (LevelData::IsLoadAborted()) return 0;
  if (!loaded) {
    LogError(LOG_LEVELS, "GameInfo::LoadLevel: level \"%s\" not entered: it could not be loaded", name);
    return 0;
  }

  Process_SetMusic(level->GetMusic(-1).GetName(), PROCESS_SELECT_CURRENT);

  // The level behaviour, when the level names one that is registered.
  if (CBehavior* behavior = level->GetBehavior()) {
    Process_SetBehavior(behavior, PROCESS_SELECT_CURRENT);
    // The behaviour starts in state 0 and builds its transitions against the current slot before
    // the scene is loaded.
    behavior->SetState(0);
    behavior->SetRunning(true);
    behavior->ElaborateTransitions(Process_GetSlot(PROCESS_SELECT_CURRENT));
  }

  // Loading the scene can abort too, so the abort flag is checked again here.
  if (!level->LoadScene("") || LevelData::IsLoadAborted()) return 0;

  // With menu props, the pool's behaviours are reset between the props' Reset and the menu
  // assignment; without props, only the behaviours are reset.
  if (MenuProps* props = MenuProps::Get(PROCESS_SELECT_CURRENT)) {
    props->Reset();
    pool->ResetBehaviors();
    props->FinishMenuAssignment();
    props->AddVoice(-1, 0);
    props->Enter();
  } else {
    pool->ResetBehaviors();
  }
  return 1;
}

void GameInfo::UnloadLevel() { UnloadSlotLevel(); }

void GameInfo::UnloadSlotLevel() {
  LevelData* level = Process_GetLevelData(PROCESS_SELECT_CURRENT);
  NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
  if (level) level->Flush();
  // The followed actor and the camera are dropped only when they belong to the pool about to be
  // deleted; the followed word goes with the actor.
  if (m_followed && pool && m_followed->GetPool() == pool) {
    m_followed = nullptr;
    m_followedWord = 0;
  }
  if (m_camera && pool && m_camera->GetPool() == pool) m_camera = nullptr;
  // The behaviour is detached before the level data it was taken from is deleted.
  Process_SetBehavior(nullptr, PROCESS_SELECT_CURRENT);
  delete level;
  Process_SetLevelData(nullptr, PROCESS_SELECT_CURRENT);
  Process_SetCurLevelData(nullptr);
  delete pool;
  Process_SetPool(nullptr, PROCESS_SELECT_CURRENT);
  Process_SetCurPool(nullptr);
  // A zero shake stops any shake the level left running.
  const f32 zero[3] = {0.0f, 0.0f, 0.0f};
  BlueRoses::GetCamera().Shake(zero, 0.0f, 0.0f, 0.0f);
  m_camera = nullptr;
}

void GameInfo::SetLanguage(s32 index) {
  GameString::SelectLanguage(index, true, true);
  for (s32 screen = 0; screen < PROCESS_SCREEN_COUNT; ++screen)
    if (NodePool* pool = Process_GetPool(screen)) pool->RefreshMenuTexts();
  MsgBoxMgr::RefreshMenuTexts();
  RSpeech::BuildDictionary(nullptr);
}

// Cameras.

void GameInfo::SetCamera(Actor* actor, u8 mode) {
  // Null actors, actors that are not cameras and the current camera are ignored. Otherwise the old
  // camera is deactivated at once, while the new one waits for UpdateCamera; index -1 marks a
  // request by actor rather than by list position.
  if (!actor || actor->GetClassId() != CLASS_CAMERA || actor == m_camera) return;
  if (m_camera) m_camera->Deactivate();
  m_camera = actor;
  m_cameraPending = 1;
  m_cameraIndex = -1;
  m_cameraMode = mode;
}

void GameInfo::SetCameraIndex(s8 index, u8 mode) {
  // m_camera stays as it is; UpdateCamera walks the list to the index and deactivates the old
  // camera only if the target differs.
  m_cameraPending = 1;
  m_cameraIndex = index;
  m_cameraMode = mode;
}

void GameInfo::SetDefaultCamera() {
  NodePool* pool = Process_GetCurPool();
  // The previous camera is not deactivated here. When no active camera is found, m_camera becomes
  // null and UpdateCamera drops the request.
  m_camera = pool ? pool->FindFirstActiveByClass(CLASS_CAMERA) : nullptr;
  m_cameraPending = 1;
  m_cameraIndex = -1;
  m_cameraMode = CAMERA_MODE_SMOOTH;
}

void GameInfo::ReturnToParentCamera() {
  if (!Process_IsIdle(PROCESS_SELECT_CURRENT) || !m_camera) return;
  Actor* parent = m_camera->GetParent();
  if (!parent) return;
  SetCamera(parent, CAMERA_MODE_SMOOTH);
  // The target position is set even when SetCamera rejects the parent because it is not of the
  // camera class.
  BlueRoses::GetCamera().targetPosition = parent->GetTransform().world.t;
}

void GameInfo::UpdateCamera() {
  if (!m_cameraPending) return;
  m_cameraPending = 0;
  bool changed = false;
  // The pending flag is already cleared, so a request that returns early here is dropped, not
  // retried.
  if (m_cameraIndex == -1) {
    if (!m_camera) return;
  } else {
    ActorListNode* node = m_cameras.First();
    if (!node) return;
    for (s32 i = 0; i < m_cameraIndex && node; ++i) node = node->next;
    // A negative index or one past the end falls back to the first entry and to index 0: index 5
    // with three cameras walks off the list, node becomes null, and the first camera is used.
    if (m_cameraIndex < 0 || !node || !node->actor) {
      m_cameraIndex = 0;
      node = m_cameras.First();
    }
    Actor* target = node->actor;
    if (!target) return;
    if (target != m_camera) {
      if (m_camera) m_camera->Deactivate();
      m_camera = target;
      changed = true;
    }
  }
  // A request by actor always activates; a request by index activates only when the camera
  // changed. The published index is the s8 cast to u8, so -1 publishes 255.
  if (m_cameraIndex == -1 || changed) {
    if (NodePool* pool = Process_GetCurPool()) pool->AddActivate(m_camera);
    m_camera->Activate();
    m_camera->EnableBehavior(true, false);
    State().cameraIndex = static_cast<u8>(m_cameraIndex);
  }
  CameraLens lens;
  // Save runs before the lens changes the view and SaveBackup after all of the lens and gains are
  // set; the fog end follows the far distance.
  if (m_cameraMode != CAMERA_MODE_KEEP && State().lensHook && State().lensHook(m_camera, &lens)) {
    View& view = BlueRoses::GetCamera();
    view.Save();
    view.SetFov(lens.hFov);
    view.SetNearFar(lens.nearDist, lens.farDist);
    BlueRoses::SetFogEnd(lens.farDist);
    // PLACE also sets the renderer's current and default field of view, puts the view at the
    // camera's rest transform and updates the view with 0.
    if (m_cameraMode == CAMERA_MODE_PLACE) {
      SetRendererFov(lens.hFov);
      view.data.dolly = lens.dolly;
      PlaceViewAtRest(view, m_camera->GetRest());
      view.Update(0);
    }
    view.SetPidRot(lens.pidRot);
    std::memcpy(view.data.pidDolly, lens.pidDolly, sizeof lens.pidDolly);
    std::memcpy(view.data.pidQuat, lens.pidQuat, sizeof lens.pidQuat);
    view.SaveBackup();
  }
  // Each request that gets this far clears the followed actor's hidden flag.
  if (m_followed) m_followed->SetFlags(m_followed->GetFlags() & ~static_cast<u32>(ACTOR_HIDDEN));
}

void GameInfo::SetFollowedActor(Actor* actor, uintptr_t word) {
  m_followed = actor;
  m_followedWord = word;
}

void GameInfo::SetMusicVolume(s32 volume) {
  m_musicVolume = volume;
  RSound::SetMusicVolume(volume);
}

void GameInfo::SetSfxVolume(s32 volume) {
  m_sfxVolume = volume;
  RSound::SetSfxVolume(volume);
}

void GameInfo::SetPlayerName(const char* name) {
  std::memset(m_playerName, 0, sizeof m_playerName);
  // The memset supplies the terminator: strncpy copies at most 12 characters, so a 20-character
  // name keeps its first 12 and byte 13 stays 0.
  if (name) std::strncpy(m_playerName, name, PLAYER_NAME_SIZE - 1);
}

// Operations offered to the game.

void GameInfo::SetRendererFov(f32 halfFov) {
  BlueRoses::SetFov(halfFov);
  BlueRoses::SetFovDefault(halfFov);
}

void GameInfo::SetViewFov(f32 fov) { BlueRoses::GetCamera().SetFov(fov); }

void GameInfo::SetViewNearFar(f32 nearDist, f32 farDist) { BlueRoses::GetCamera().SetNearFar(nearDist, farDist); }

void GameInfo::SetViewDolly(f32 dolly) { BlueRoses::GetCamera().data.dolly = dolly; }

void GameInfo::SetViewOffset(f32 x, f32 y) {
  ViewParams& data = BlueRoses::GetCamera().data;
  data.offsetX = x;
  data.offsetY = y;
}

void GameInfo::SetViewRotation(f32 x, f32 y, f32 z) {
  ViewParams& data = BlueRoses::GetCamera().data;
  data.rotX = x;
  data.rotY = y;
  data.rotZ = z;
}

void GameInfo::ClearActorFlags(Actor* actor, u32 mask) {
  if (actor) actor->SetFlags(actor->GetFlags() & ~mask);
}

bool GameInfo::CheckStartDoor() {
  NodePool* pool = Process_GetCurPool();
  const Actor* door = pool ? pool->FindStartDoor() : nullptr;
  const NodeEvent* t = door ? door->GetTemplate() : nullptr;
  // A missing pool, door or template gives -1, which is refused like any value at or above the
  // kept value: with 100 kept, a template value of 40 stores 40 and returns true, while 120
  // returns false.
  const s32 value = t ? t->GetStartValue() : -1;
  if (value < 0 || value >= m_resetValue) return false;
  m_resetValue = static_cast<u8>(value);
  return true;
}

void GameInfo::ClearSceneList() { DeleteAll(GetSceneList()); }

void GameInfo::ClearFontList() { DeleteAll(GetFontList()); }
