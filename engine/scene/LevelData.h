#pragma once
// The settings and loaded resources of the level running in a screen slot.
//
// A level file is a key/record store in "/levels" (the caller has changed
// into that folder). Its record "LEVEL" holds the level settings below next
// to the actor counts the node pool reads; a section "AI_DATA" holds the
// parameters of the level behaviour (class id 11). A level may name used
// levels ("UsedLevel_N", "UsedLevel_%d"): their actors are merged into the
// same pool under an id group of their own (at most 63 used levels, the id
// generator's groups), and the first used level that has a scene, a
// background or a behaviour lends it to a level that has none.
//
// LoadScene then loads the level's scene data from "/levels_data/<SceneName>":
// "<SceneName>.rt" the collision terrain (missing: a warning), "<SceneName>.b"
// the spatial partition drawn in place of the scene (optional) and
// "<SceneName>.r" the scene (".s" on every platform but "pc"; missing: an
// error). Backgrounds come from "/background": a shared scene (type 1), an
// image (type 2) or a video (type 3, which needs the host's video player and
// fails cleanly until one is installed).
//
// Names that come from level data (SceneName, Background, used level and
// music names) must be single path components: a name holding '/', '\',
// ".." or "host:" is refused with an error naming the level and the key, and
// that object is not loaded.
//
// Ownership: the level data owns its scene, terrain, partition, background
// (a scene background is a reference on the shared scene list; a video is
// closed through the player that opened it), level
// behaviour and "AI_DATA" copy; they live and die with it. The process-wide
// current terrain (GetCurrentTerrain) names this level's terrain after a
// successful LoadScene; FreeScene clears it when it names the freed terrain,
// and a failed or aborted LoadScene leaves it null.
//
// Loading can be aborted from outside: while polling is on
// (EnableLoadAbort), every load step asks the installed abort callback, and
// once it answers non-zero the remaining steps are skipped and the load
// results are 0. Everything here runs on the GUI thread.
#include <memory>
#include <vector>

#include "engine/core/Hash.h"
#include "engine/core/Types.h"

class Actor;
class CBehavior;
class RPartitionTree;
class RScene;
class RTerrain;
class RTexture;
struct DBRecord;
struct RProfCounter;

// What the record "LEVEL" sets (with the defaults after construction).
struct LevelSettings {
  Hash SceneName;
  Hash Background;
  Hash bhv;                       // the level behaviour's name
  s32 Hito = 0;
  u32 AmbColor = 0xFF000000;
  u32 DriftColor = 0xFF000000;
  f32 Bloom = 0.0f;
  u32 FogColor = 0xFFFFFFFF;
  f32 FogBG = 0.5f;
  f32 FogNear = 0.0f;
  f32 FogFar = 768000.0f;
  f32 FogDensity = 0.35f;
  u8 FogEnabled = 0;              // the key's default is 1; a new level data has 0
  s8 Terrain_Contrast = 0;
  s8 Terrain_Brightness = 0;
  s8 Terrain_Saturation = 0;
  f32 Mus_decibel = 1.0f;
};

enum LevelBackgroundType : u8 {
  LEVEL_BG_NONE = 0,
  LEVEL_BG_SCENE = 1,
  LEVEL_BG_IMAGE = 2,
  LEVEL_BG_VIDEO = 3
};

// The host's video player, for video backgrounds: Open starts the video of
// that name (the player adds ".avi") and returns it, null when it cannot;
// Close stops and deletes what Open returned.
struct LevelVideoPlayer {
  void* (*Open)(const char* name);
  void (*Close)(void* video);
};

// The no-hit distance of the ray tests.
constexpr f32 LEVEL_NO_HIT = 520093696.0f;

class LevelData {
 public:
  typedef s32 (*AbortCallback)();

  LevelData();
  // FreeScene, the background removed, the behaviour and "AI_DATA" deleted.
  ~LevelData();
  LevelData(const LevelData&) = delete;
  LevelData& operator=(const LevelData&) = delete;
  // A number no other level of the process had (a new level may sit where
  // a freed one was, so its address does not tell levels apart).
  u32 GetSerial() const { return m_serial; }

  // Empties the current pool, frees the scene data and the background, then
  // reads name + ".bin" from the current folder: settings, the pool's actors,
  // the used levels' actors and the level behaviour. 1 when read, 0 when the
  // file cannot be loaded (the pool stays empty) or the load was aborted.
  s32 Load(const char* name);
  // Adds a used level's actors to the current pool under a new id group and
  // takes its scene, fog, background and behaviour settings where the level
  // has none. 1 when the file was read; 0 when it cannot be, and when the id
  // groups are used up (logged).
  s32 MergeUsedLevel(const char* name);
  // Loads the scene data of the scene name (a non-empty name replaces
  // SceneName) and reloads the background. 1 on success and when there is no
  // scene; 0 when aborted or the name is refused.
  s32 LoadScene(const char* sceneName);
  // Puts a background of that name and type in place (the previous one is
  // removed first). Blur: radius of the blur of an image background; option:
  // the image's texture option (3 or more: texture flag 0x200, else 0x20).
  // 1 when it is in place (types above 3 store only name and type); 0 for an
  // empty name, type 0, or one that cannot be had (no background then).
  s32 SetBackground(const char* name, u8 type, u32 blur, u32 unused, u32 option);
  // The background scene (type 1), else null.
  RScene* GetBackgroundScene() const;
  RTexture* GetBackgroundTexture() const;
  u8 GetBackgroundType() const { return m_backgroundType; }
  u32 GetBackgroundOption() const { return m_backgroundOption; }
  // The music name of that index; a negative index picks one at random; the
  // empty name for an empty list or an index past it.
  const Hash& GetMusic(s32 index) const;
  // Drops the actor straight down (from its local position) onto the nearest
  // scene below: other listed actors' scenes when testActors is set, else
  // (or when none is hit) the level's scene; its scene's first mesh box then
  // rests on the hit. 1 when moved.
  s32 DropToGround(Actor* actor, u32 unused, bool testActors);
  // Per-frame drawing: fog, clear colour, ambient light, glow, background,
  // then the partition (or, without one, the scene).
  void Draw();
  // Deletes the terrain, the scene and the partition.
  void FreeScene();
  // Nothing to do on this platform.
  static void Flush() {}

  // Clears the aborted flag and switches the polling on or off.
  static void EnableLoadAbort(bool enable);
  // Polls the callback while polling is on; true once aborted.
  static bool IsLoadAborted();
  // The callback polled between load steps (null: one that never aborts).
  static void SetLoadAbortCallback(AbortCallback callback);

  // Installs the host's video player (null: none, and video backgrounds fail
  // with "RVideo::Init need a parent window"). Returns the previous one.
  static const LevelVideoPlayer* SetVideoPlayer(const LevelVideoPlayer* player);
  // The video of a video background, else null.
  void* GetBackgroundVideo() const;

  // Screen index of the slot whose level data this is (slot 0's, else 1's).
  s32 GetScreen() const;

  // Float powers: base to the exponent, and 10 to the exponent (the music
  // scale of a decibel value d is Pow10F(d * 0.05)).
  static f32 PowF(f32 base, f32 exponent);
  static f32 Pow10F(f32 exponent);

  // Stores the colour-list colour of that id in the process-wide selected
  // colour, 0xFFFFFFFF (-1) when no entry has the id. True when found.
  static bool SelectColor(u16 id);
  static u32 GetSelectedColor();

  // Four process-wide 16-bit values (0 until set).
  static void SetShared16(u16 a, u16 b, u16 c, u16 d);
  static void GetShared16(u16 out[4]);

  // A name with a float beside it (empty and 0 after construction).
  void SetNamedValue(const Hash& name, f32 value);
  const Hash& GetValueName() const { return m_valueName; }
  f32 GetNamedValue() const { return m_namedValue; }
  // Two 16-bit fields (0 after construction).
  void SetPair16(u16 first, u16 second);
  u16 GetPair16First() const { return m_pair16[0]; }
  u16 GetPair16Second() const { return m_pair16[1]; }
  // True when the actor's template has flag0 bit 0x200 (false without an
  // actor or a template).
  static bool TemplateHasFlag200(const Actor* actor);

  const LevelSettings& GetSettings() const { return m_settings; }
  LevelSettings& GetSettings() { return m_settings; }
  const Hash& GetLevelName() const { return m_levelName; }
  const std::vector<Hash>& GetUsedLevels() const { return m_usedLevels; }
  const std::vector<Hash>& GetMusicList() const { return m_music; }
  RScene* GetScene() const { return m_scene.get(); }
  RTerrain* GetTerrain() const { return m_terrain.get(); }
  RPartitionTree* GetPartition() const { return m_partition.get(); }
  // The level behaviour (owned here; the loader hands it to the slot).
  CBehavior* GetBehavior() const { return m_behavior.get(); }
  DBRecord* GetAiData() const { return m_aiData.get(); }

 private:
  struct TerrainDeleter {
    void operator()(RTerrain* terrain) const;
  };
  struct SceneDeleter {
    void operator()(RScene* scene) const;
  };
  struct PartitionDeleter {
    void operator()(RPartitionTree* partition) const;
  };
  struct BehaviorDeleter {
    void operator()(CBehavior* behavior) const;
  };
  struct AiDataDeleter {
    void operator()(DBRecord* record) const;
  };
  struct TextureDeleter {
    void operator()(RTexture* texture) const;
  };

  void RemoveBackground();
  // The scene, terrain and partition of the scene folder; false when aborted.
  bool LoadSceneFiles(const char* scene);

  std::unique_ptr<DBRecord, AiDataDeleter> m_aiData;
  RProfCounter* m_statCounter = nullptr;
  u32 m_serial = 0;
  std::vector<Hash> m_usedLevels;
  Hash m_levelName;
  LevelSettings m_settings;
  u32 m_backgroundOption = 0;
  std::unique_ptr<CBehavior, BehaviorDeleter> m_behavior;
  std::vector<Hash> m_music;
  std::unique_ptr<RScene, SceneDeleter> m_scene;
  std::unique_ptr<RTerrain, TerrainDeleter> m_terrain;
  std::unique_ptr<RPartitionTree, PartitionDeleter> m_partition;
  RScene* m_backgroundScene = nullptr;  // a reference on the scene list
  std::unique_ptr<RTexture, TextureDeleter> m_backgroundTexture;
  void* m_backgroundVideo = nullptr;
  const LevelVideoPlayer* m_videoPlayer = nullptr;  // the one that opened it
  u8 m_backgroundType = LEVEL_BG_NONE;
  Hash m_valueName;
  f32 m_namedValue = 0.0f;
  u16 m_pair16[2] = {0, 0};
};

// True when a name read from level data is a single path component: no '/',
// '\', ".." or "host:" (the empty name passes).
bool IsLevelFileName(const char* name);
