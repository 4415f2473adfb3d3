#pragma once
// The game object's base. The game derives its one game object from
// GameInfo; the engine reaches it through GameInfo::Get to load and unload
// levels (the level process, LevelProcess.h), to step it once per frame
// before the screens (the host) and to change the language.
//
// It holds the music and sound-effect volumes, the player name, the camera
// state and the followed actor. Constructing it registers the engine's
// behaviours (EngineAIs.h) and publishes it as the game object; destroying
// it unloads what both screens still hold, releases the shared resources
// (databases, texts, fonts, scenes, colours, sounds) and ends input.
//
// Cameras: a camera request (SetCamera, SetCameraIndex, SetDefaultCamera,
// ReturnToParentCamera) only marks a change; UpdateCamera, at the end of
// every level-process Update, takes it: the camera actor joins the update
// list, is activated with its behaviour, and (unless the mode is 2) the
// renderer's view takes its lens and gains; mode 1 also places the view at
// the camera at once. The lens of a camera actor comes from its template
// through the lens hook (by default Camera_GetLens; null restores it).
//
// Levels: LoadLevel makes a new pool and level data for the current screen
// and fills them from "/levels/<name>.bin"; a level that cannot be loaded
// returns 0 (logged naming it) and leaves an empty pool and level data, on
// which the level process runs nothing. A level still held by the slot
// (video backgrounds keep theirs at Exit) is unloaded first. GUI thread only.
#include <cstdint>

#include "engine/core/ActorList.h"
#include "engine/core/Types.h"

class Actor;
class View;
struct RTransform;

enum : u8 {
  CAMERA_MODE_SMOOTH = 0,  // camera behaviours move the view from where it is
  CAMERA_MODE_PLACE = 1,   // the view is placed at the camera at once
  CAMERA_MODE_KEEP = 2     // the view keeps its lens and gains
};

// The lens and gains of a camera actor, as its template gives them.
struct CameraLens {
  f32 hFov;
  f32 nearDist;
  f32 farDist;
  f32 dolly;
  f32 pidRot[9];  // x, y and z gains
  f32 pidDolly[3];
  f32 pidQuat[3];
};
// Fills the lens of a camera actor; false when it has none. Null installs
// the default (the camera actor's template).
typedef bool (*CameraLensHook)(const Actor* camera, CameraLens* out);
void GameInfo_SetCameraLensHook(CameraLensHook hook);
// The view's offsets and angles from a camera actor's rest transform.
void PlaceViewAtRest(View& view, const RTransform& rest);

class GameInfo {
 public:
  enum { PLAYER_NAME_SIZE = 13 };

  GameInfo();
  virtual ~GameInfo();
  GameInfo(const GameInfo&) = delete;
  GameInfo& operator=(const GameInfo&) = delete;

  // The one game object, or null.
  static GameInfo* Get();

  // Connects the databases, loads the colour list, resets the clock and
  // seeds the random generator; the two words are the host's.
  virtual void Init(uintptr_t first, uintptr_t second);
  // Once per frame before the screens; nothing in the base.
  virtual void Update();
  // 1 when the level was entered on the current screen, 0 otherwise.
  virtual s32 LoadLevel(const char* name);
  // Deletes the current screen's level data and pool.
  virtual void UnloadLevel();
  // Selects the language (loading its texts, unloading the others), then
  // the menus of both screens' pools and of the open message boxes show
  // their texts in it and the speech dictionary is rebuilt.
  virtual void SetLanguage(s32 index);

  // Volumes 127 (given to the sound engine), no camera nor change, index
  // -1, no followed actor, empty player name, sound roll-off on; value is
  // kept for the game.
  void Reset(u8 value);

  // Camera requests and their step.
  void SetCamera(Actor* actor, u8 mode);
  void SetCameraIndex(s8 index, u8 mode);
  void SetDefaultCamera();
  void ReturnToParentCamera();
  void UpdateCamera();
  ActorList& GetCameraList() { return m_cameras; }
  Actor* GetCamera() const { return m_camera; }
  bool IsCameraChangePending() const { return m_cameraPending != 0; }
  u8 GetCameraMode() const { return m_cameraMode; }
  s8 GetCameraIndex() const { return m_cameraIndex; }

  // The followed actor and its companion word (a pointer during a race).
  void SetFollowedActor(Actor* actor, uintptr_t word);
  Actor* GetFollowedActor() const { return m_followed; }
  uintptr_t GetFollowedWord() const { return m_followedWord; }

  s32 GetMusicVolume() const { return m_musicVolume; }
  s32 GetSfxVolume() const { return m_sfxVolume; }
  void SetMusicVolume(s32 volume);
  void SetSfxVolume(s32 volume);
  const char* GetPlayerName() const { return m_playerName; }
  // Up to 12 characters are kept.
  void SetPlayerName(const char* name);
  u8 GetResetValue() const { return m_resetValue; }
  // The object's last byte, for the game; Init sets it to 0.
  void SetByte(u8 value) { m_initByte = value; }
  u8 GetByte() const { return m_initByte; }

  // The renderer's field of view, current and default (half angle, radians):
  // it holds across frames.
  void SetRendererFov(f32 halfFov);
  // Small setters of the camera view the level process draws with.
  void SetViewFov(f32 fov);
  void SetViewNearFar(f32 nearDist, f32 farDist);
  void SetViewDolly(f32 dolly);
  // The eye offset from the look-at point, in camera axes.
  void SetViewOffset(f32 x, f32 y);
  // The tilt on top of the view's rotation, radians.
  void SetViewRotation(f32 x, f32 y, f32 z);
  // Clears the bits of mask in the actor's flags; nothing for no actor.
  void ClearActorFlags(Actor* actor, u32 mask);
  // Lowers the value Reset kept to the one the start door's template gives,
  // when the current pool has a start door whose template gives one below
  // it; true when it was lowered.
  bool CheckStartDoor();
  // Delete every scene of the scene list and every font of the font list,
  // whoever still holds them.
  void ClearSceneList();
  void ClearFontList();

 protected:
  // What UnloadLevel does, without the game's part: the current screen's
  // behaviour, pool and level data go, the shake stops, no camera.
  void UnloadSlotLevel();

 private:
  s32 m_musicVolume = 127;
  s32 m_sfxVolume = 127;
  ActorList m_cameras;
  Actor* m_camera = nullptr;
  u8 m_cameraPending = 0;
  u8 m_cameraMode = 0;
  s8 m_cameraIndex = -1;
  u8 m_byteFF = 0xFF;
  u8 m_resetValue = 0;
  u8 m_byteFF2 = 0xFF;
  u8 m_byte0 = 0;
  u8 m_exchange = 1;
  u8 m_firstKindCount = 0;
  Actor* m_followed = nullptr;
  uintptr_t m_followedWord = 0;
  char m_playerName[PLAYER_NAME_SIZE] = {};
  u8 m_initByte = 0;
};

// Process-wide values: the sound roll-off switch that sound actors read and
// the camera index published for the renderer by UpdateCamera.
u8 GameInfo_GetSoundRollOff();
void GameInfo_SetSoundRollOff(u8 on);
u8 GameInfo_GetPublishedCameraIndex();
