/*
 * Loads a level from its store, merges the levels it uses into the current node pool, loads the
 * scene, terrain and background, and applies the level's fog and lighting when drawing.
 * LevelData::Load reads the "LEVEL" record into m_settings and hands the same store to the pool.
 * It then calls MergeUsedLevel for each used level, which loads that level's actors under a new id
 * group and fills only the settings still empty. LoadScene runs later: it sets the background from
 * "/background" and loads the terrain, partition tree and scene from "/levels_data/<scene>". Load
 * abort polling, the video player, the selected colour and four 16-bit values live in one
 * process-wide LevelLoadState shared by every LevelData. Long steps call IsLoadAborted, so a
 * callback can stop a load between them.
 */
#include "engine/scene/LevelData.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/DB.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RDb.h"
#include "engine/core/RFile.h"
#include "engine/core/RProfiler.h"
#include "engine/core/RRandom.h"
#include "engine/physics/PartitionLoader.h"
#include "engine/physics/RTerrain.h"
#include "engine/render/ColorResource.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/FrameServices.h"
#include "engine/render/Glow.h"
#include "engine/render/Lights.h"
#include "engine/render/Occluders.h"
#include "engine/render/RMesh.h"
#include "engine/render/RPartitionTree.h"
#include "engine/render/RScene.h"
#include "engine/render/RTexture.h"
#include "engine/render/RenderState.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"

namespace {

// The default callback, so the abort callback is never null.
s32 NeverAbort() { return 0; }

// The process-wide state of level data: the load-abort polling, the video
// player, the selected colour and the four shared 16-bit values.
struct LevelLoadState {
  // polling says whether IsLoadAborted consults the callback; aborted stays set until
  // EnableLoadAbort clears it.
  bool polling = false;
  bool aborted = false;
  LevelData::AbortCallback callback = NeverAbort;
  const LevelVideoPlayer* video = nullptr;
  u32 selectedColor = 0xFFFFFFFFu;  // what SelectColor stored last
  // Shared by every level through SetShared16 and GetShared16.
  u16 shared16[4] = {0, 0, 0, 0};
};

LevelLoadState& LoadState() {
  static LevelLoadState s;
  return s;
}

// The id groups a pool has: group 0 is the level's own, 1 to 63 the used
// levels'.
constexpr u32 kLastIdGroup = 63;
// The class id of levels in the behaviour registry.
constexpr u32 kLevelClassId = 11;
// Material flags of a background scene's first mesh.
constexpr u32 kBackgroundClear = 0x840;
// Set on the first mesh after kBackgroundClear is cleared.
constexpr u32 kBackgroundSet = 0x82;
// Texture flags of an image background by its option.
constexpr u32 kTextureOptionHigh = 0x200;
constexpr u32 kTextureOptionLow = 0x20;
// The width every background image has on "wii".
constexpr s32 kWiiBackgroundWidth = 852;
// The template flag TemplateHasFlag200 tests.
constexpr u16 kTemplateFlag200 = 0x200;

// Pushes the directory stack for a scope and pops it on every way out.
class DirScope {
 public:
  // Pairing the push with the pop in the destructor restores the folder on every early return of
  // LoadSceneFiles and SetBackground.
  DirScope() { RFile::PushDir(false); }
  ~DirScope() { RFile::PopDir(false); }
  DirScope(const DirScope&) = delete;
  DirScope& operator=(const DirScope&) = delete;
};

// A name of the store that goes into a file name: refused (logged naming
// the level and the key) unless it is one path component that fits a Hash.
bool TakeName(const char* level, const char* key, const char* value, Hash& out) {
  // On refusal out is left as it was, which is why callers empty the name first. For example,
  // "a/b" and "x..y" are refused, and so is a 32-character name.
  if (!IsLevelFileName(value)) {
    LogError(LOG_LEVELS, "%s: [LEVEL] %s: '%s' is not a plain file name, not loaded", level, key, value);
    return false;
  }
  if (std::strlen(value) >= 32) {
    LogError(LOG_LEVELS, "%s: [LEVEL] %s: '%s' is longer than 31 characters, not loaded", level, key, value);
    return false;
  }
  out = value;
  return true;
}

// A list count of the record "LEVEL": negative is none, more than the
// record's keys is refused (logged).
s32 ListCount(RDb& store, const char* level, const char* key, s32 count) {
  // For example, "UsedLevel_N" = 5 in a record of 4 keys reads no entries at all rather than the
  // first four.
  if (count <= 0) return 0;
  const RDb::Record* record = store.FindRecord("LEVEL");
  const s32 keys = record ? record->KeyCount() : 0;
  if (count > keys) {
    LogError(LOG_LEVELS, "%s: [LEVEL] %s: %d is more than the record's %d keys, none read", level, key, count,
             keys);
    return 0;
  }
  return count;
}

// The fog, colour and terrain-tone settings that go with a level's scene.
void ReadSceneLook(RDb& store, LevelSettings& s) {
  // Shared by Load and by ReadSceneSettings, so a used level's scene brings the full set of look
  // values with it.
  s.FogColor = store.Get<u32, 10>("FogColor", "LEVEL", 0xFFFFFFFF);
  s.FogNear = store.Get<f32, 5>("FogNear", "LEVEL", 0.0f);
  s.FogFar = store.Get<f32, 5>("FogFar", "LEVEL", 768000.0f);
  s.FogDensity = store.Get<f32, 2>("FogDensity", "LEVEL", 0.35f);
  s.FogEnabled = static_cast<u8>(store.Get<bool, 14>("FogEnabled", "LEVEL", 1));
  s.AmbColor = store.Get<u32, 10>("AmbColor", "LEVEL", 0xFF000000);
  s.DriftColor = store.Get<u32, 10>("DriftColor", "LEVEL", 0xFF000000);
  s.Bloom = store.Get<f32, 2>("Bloom", "LEVEL", 0.0f);
  s.Terrain_Brightness = store.Get<s8, 11>("Terrain_Brightness", "LEVEL", 0);
  s.Terrain_Contrast = store.Get<s8, 11>("Terrain_Contrast", "LEVEL", 0);
  s.Terrain_Saturation = store.Get<s8, 11>("Terrain_Saturation", "LEVEL", 0);
  s.Hito = store.Get<s32, 13>("Hito", "LEVEL", 0);
}

// The scene settings a level (or its first used level with a scene) gives.
void ReadSceneSettings(RDb& store, const char* level, LevelSettings& s) {
  // A refused name leaves SceneName empty, while the look values are read anyway.
  TakeName(level, "SceneName", store.GetString("SceneName", "LEVEL", ""), s.SceneName);
  ReadSceneLook(store, s);
}

// The file name without folder and extension.
void BaseName(const char* path, char* out, size_t size) {
  // The name after the last slash or backslash is kept and its last dot cut. For example,
  // "levels\\b.c.d" gives "b.c".
  const char* start = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') start = p + 1;
  std::snprintf(out, size, "%s", start);
  if (char* dot = std::strrchr(out, '.')) *dot = 0;
}

// The result is ignored by every caller; a folder that cannot be entered simply makes the
// following file checks fail.
bool ChangeInto(const char* folder) { return RFile::ChangeDir(folder, false); }

}  // namespace

// Null is refused, while an empty name passes; callers that need a name test for empty themselves.
// "host:" is refused at any position.
bool IsLevelFileName(const char* name) {
  if (!name) return false;
  if (std::strchr(name, '/') || std::strchr(name, '\\')) return false;
  if (std::strstr(name, "..")) return false;
  for (const char* p = name; *p; ++p)
    if (std::strncmp(p, "host:", 5) == 0) return false;
  return true;
}

// Owners.

void LevelData::TerrainDeleter::operator()(RTerrain* terrain) const {
  // ClearCurrentTerrainIf is called while the pointer is still valid, before the delete.
  if (!terrain) return;
  ClearCurrentTerrainIf(terrain);
  delete terrain;
}
void LevelData::SceneDeleter::operator()(RScene* scene) const { delete scene; }
void LevelData::PartitionDeleter::operator()(RPartitionTree* partition) const { delete partition; }
void LevelData::BehaviorDeleter::operator()(CBehavior* behavior) const { delete behavior; }
void LevelData::AiDataDeleter::operator()(DBRecord* record) const { delete record; }
void LevelData::TextureDeleter::operator()(RTexture* texture) const { delete texture; }

// The serial counts levels from 1 in order of construction.
LevelData::LevelData() : m_statCounter(BlueRoses::GetProfiler().Add("STAT_RENDER_ENV")) {
  static u32 s_levels = 0;  // levels are made on the GUI thread only
  m_serial = ++s_levels;
}

LevelData::~LevelData() {
  // Scene and background go first; the level is removed from the process manager last.
  FreeScene();
  RemoveBackground();
  m_behavior.reset();
  m_aiData.reset();
  if (m_statCounter) BlueRoses::GetProfiler().Remove(m_statCounter);
  m_statCounter = nullptr;
  Process_ForgetLevelData(this);
}

// Abort polling.

void LevelData::EnableLoadAbort(bool enable) {
  // A new polling window always starts with no abort.
  LoadState().aborted = false;
  LoadState().polling = enable;
}

// Once the callback returns nonzero, the abort latches and polling stops, so the callback is not
// asked again and every later call returns true until EnableLoadAbort.
bool LevelData::IsLoadAborted() {
  LevelLoadState& s = LoadState();
  if (s.polling && s.callback() != 0) {
    s.aborted = true;
    s.polling = false;
  }
  return s.aborted;
}

void LevelData::SetLoadAbortCallback(AbortCallback callback) {
  // A null callback puts back the one that never aborts.
  LoadState().callback = callback ? callback : NeverAbort;
}

// The previous player is returned so the caller can restore it.
const LevelVideoPlayer* LevelData::SetVideoPlayer(const LevelVideoPlayer* player) {
  const LevelVideoPlayer* previous = LoadState().video;
  LoadState().video = player;
  return previous;
}

// Loading.

s32 LevelData::Load(const char* name) {
  // Everything the level held is dropped before the name is checked, so even a failed load leaves
  // the pool and level empty.
  NodePool* pool = NodePool::GetCurrent();
  if (pool) pool->Clear();
  BlueRoses::ClearOccluders();
  FreeScene();
  RemoveBackground();
  m_behavior.reset();
  m_aiData.reset();
  if (!name) {
    LogError(LOG_LEVELS, "LevelData::Load: no level name");
    return 0;
  }
  LogInfo(LOG_LEVELS, "> ----------------------- %16s -----------------------", name);

  RDb store;
  // store.Unload runs on the failure path as well.
  if (!store.Load(name)) {
    // A file that is there but unusable was reported by the store.
    char file[300];
    std::snprintf(file, sizeof file, "%s.bin", name);
    if (!RFile::Exists(file)) LogError(LOG_LEVELS, "%s: level file not found", file);
    store.Unload();
    return 0;
  }
  char base[260];
  BaseName(name, base, sizeof base);
  // A base name of 32 characters or more leaves the level unnamed; MergeUsedLevel then reports as
  // "level".
  m_levelName = std::strlen(base) < 32 ? base : "";

  char key[32];
  m_usedLevels.clear();
  // Refused used-level names are dropped, while an empty entry passes TakeName and is kept.
  const s32 nUsed = ListCount(store, name, "UsedLevel_N", store.Get<s32, 9>("UsedLevel_N", "LEVEL", 0));
  for (s32 i = 0; i < nUsed; ++i) {
    std::snprintf(key, sizeof key, "UsedLevel_%d", static_cast<int>(i));
    Hash used;
    if (TakeName(name, key, store.GetString(key, "LEVEL", ""), used)) m_usedLevels.push_back(used);
  }

  LevelSettings& s = m_settings;
  s.SceneName = "";
  // SceneName and Background are emptied first because TakeName leaves them untouched on refusal.
  TakeName(name, "SceneName", store.GetString("SceneName", "LEVEL", ""), s.SceneName);
  s.Background = "";
  TakeName(name, "Background", store.GetString("Background", "LEVEL", ""), s.Background);
  m_backgroundType = store.Get<u8, 7>("BackgroundType", "LEVEL", 0);
  m_music.clear();
  // The music count is checked against the same record's key count as the used levels.
  const s32 nMusic = ListCount(store, name, "Music_N", store.Get<s32, 13>("Music_N", "LEVEL", 0));
  for (s32 i = 0; i < nMusic; ++i) {
    std::snprintf(key, sizeof key, "Music_%d", static_cast<int>(i));
    Hash music;
    TakeName(name, key, store.GetString(key, "LEVEL", ""), music);
    m_music.push_back(music);  // a refused name stays empty, the others keep their index
  }
  s.Mus_decibel = store.Get<f32, 2>("Mus_decibel", "LEVEL", 1.0f);
  s.FogBG = store.Get<f32, 2>("FogBG", "LEVEL", 0.5f);
  ReadSceneLook(store, s);
  s.bhv = "";
  const char* bhv = store.GetString("bhv", "LEVEL", "");
  // bhv is checked only for length, not as a file name, because it names a behaviour rather than a
  // file.
  if (std::strlen(bhv) < 32)
    s.bhv = bhv;
  else
    LogError(LOG_LEVELS, "%s: [LEVEL] bhv: '%s' is longer than 31 characters", name, bhv);

  // An abort returns 0 with whatever was loaded so far left in place.
  if (IsLoadAborted()) return 0;

  if (pool) pool->Load(store, name);
  if (IsLoadAborted()) return 0;

  // Decibels to a gain; a level without the key keeps the previous scale.
  if (s.Mus_decibel <= 0.0f) Process_SetMusicScale(Pow10F(s.Mus_decibel * 0.05f));

  BlueRoses::GetProfiler().ResetStats();
  if (IsLoadAborted()) return 0;

  // Merging stops at the first empty entry, so names after an empty "UsedLevel_i" are never
  // loaded.
  for (const Hash& used : m_usedLevels) {
    if (used.IsEmpty()) break;
    MergeUsedLevel(used.GetName());
    if (IsLoadAborted()) return 0;
  }

  if (!s.bhv.IsEmpty()) {
    // The AI_DATA record is copied only when a behaviour is named, and the copy outlives
    // store.Unload below.
    m_behavior.reset(GetAI(s.bhv, kLevelClassId));
    if (!m_behavior) LogWarning(LOG_LEVELS, "%s: [LEVEL] bhv: no level behaviour named %s", name, s.bhv.GetName());
    if (const RDb::Record* ai = store.FindRecord("AI_DATA")) {
      RDb::Record* copy = new RDb::Record;
      copy->CopyFrom(ai, nullptr);
      m_aiData.reset(new DBRecord(copy, nullptr));
    }
  }
  store.Unload();
  return 1;
}

s32 LevelData::MergeUsedLevel(const char* name) {
  // Messages name the level when it has a name.
  const char* level = m_levelName.IsEmpty() ? "level" : m_levelName.GetName();
  if (!name || !*name || !IsLevelFileName(name)) {
    LogError(LOG_LEVELS, "%s: used level '%s' is not a plain file name, not loaded", level, name ? name : "");
    return 0;
  }
  NodePool* pool = NodePool::GetCurrent();
  // The pool's current group is the last one used; at 63 a further merge would need group 64.
  if (pool && pool->GetIdGen().Group() >= kLastIdGroup) {
    LogError(LOG_LEVELS, "%s: used level %s refused: its actors would need id group %u, past the last (%u)",
             level, name, pool->GetIdGen().Group() + 1, kLastIdGroup);
    return 0;
  }
  RDb store;
  if (!store.Load(name)) {
    LogWarning(LOG_LEVELS, "%s: used level %s cannot be loaded, skipped", level, name);
    return 0;
  }
  LevelSettings& s = m_settings;
  // Only a used level with a scene gives its scene and fog: one without
  // (a set of actors, such as the baby's) would put its fog, or the white
  // default, over the level's own.
  if (s.SceneName.IsEmpty() && *store.GetString("SceneName", "LEVEL", "")) ReadSceneSettings(store, name, s);
  // The first used level reached while Background is still empty supplies it. A refused name
  // leaves it empty, so the next used level overwrites the type and FogBG again.
  if (s.Background.IsEmpty()) {
    TakeName(name, "Background", store.GetString("Background", "LEVEL", ""), s.Background);
    m_backgroundType = store.Get<u8, 7>("BackgroundType", "LEVEL", 0);
    s.FogBG = store.Get<f32, 2>("FogBG", "LEVEL", 0.5f);
  }
  // A used level's bhv of 32 characters or more is skipped here without a message.
  if (s.bhv.IsEmpty()) {
    const char* bhv = store.GetString("bhv", "LEVEL", "");
    if (std::strlen(bhv) < 32) s.bhv = bhv;
  }
  if (pool) {
    // The new id group is opened before the actors load, so the merged actors get ids apart from
    // the level's own.
    pool->GetIdGen().NewHighID();
    pool->Load(store, name);
  }
  store.Unload();
  return 1;
}

// The scene name becomes both the folder and the file stem: scene "X" reads "/levels_data/X/X.rt",
// "X.b" and "X.r" or "X.s".
bool LevelData::LoadSceneFiles(const char* scene) {
  const LevelSettings& s = m_settings;
  char file[64];
  DirScope dir;
  ChangeInto("/levels_data");
  ChangeInto(scene);

  std::snprintf(file, sizeof file, "%s.rt", scene);
  if (!RFile::Exists(file)) {
    LogWarning(LOG_LEVELS, "Terrain not found '%s'", scene);
  } else {
    // A file that is there but refused was reported by the terrain.
    std::unique_ptr<RTerrain, TerrainDeleter> terrain(new RTerrain);
    if (terrain->Load(file, s.Terrain_Brightness, s.Terrain_Contrast, s.Terrain_Saturation))
      m_terrain = std::move(terrain);
  }
  if (IsLoadAborted()) return false;

  std::snprintf(file, sizeof file, "%s.b", scene);
  // Without a ".b" file the partition stays empty, and Draw falls back to drawing the scene.
  if (RFile::Exists(file)) m_partition.reset(PartitionLoader(file));
  if (IsLoadAborted()) return false;

  // PC reads ".r" and every other platform ".s".
  std::snprintf(file, sizeof file, "%s%s", scene, GetPlatform() == PLATFORM_PC ? ".r" : ".s");
  std::unique_ptr<RScene, SceneDeleter> loaded(new RScene);
  if (loaded->LoadFile(file)) {
    loaded->name = scene;
    loaded->UpdateNodes();
    m_scene = std::move(loaded);
  } else {
    LogError(LOG_LEVELS, "%s: Error loading scene", scene);
  }
  // An abort after a successful scene load still returns false, with the scene kept.
  return !IsLoadAborted();
}

s32 LevelData::LoadScene(const char* sceneName) {
  LevelSettings& s = m_settings;
  // A given name replaces the settings' scene; a refused one returns 0 before anything is loaded.
  if (sceneName && *sceneName) {
    if (!TakeName(m_levelName.GetName(), "SceneName", sceneName, s.SceneName)) {
      SetCurrentTerrain(nullptr);
      return 0;
    }
  }
  // Option 3 picks the high texture flag for image backgrounds; the background is set even when
  // the level has no scene.
  SetBackground(s.Background.GetName(), m_backgroundType, 0, 0, 3);
  if (IsLoadAborted()) {
    SetCurrentTerrain(nullptr);
    return 0;
  }
  FreeScene();
  if (s.SceneName.IsEmpty()) {
    SetCurrentTerrain(nullptr);
    return 1;
  }
  // Whatever was current belongs to a level that is going or to the other
  // screen: nothing names it from here until this load has succeeded.
  SetCurrentTerrain(nullptr);
  if (!LoadSceneFiles(s.SceneName.GetName())) return 0;

  // The current terrain is null when no ".rt" file was found.
  SetCurrentTerrain(m_terrain.get());
  // Renderer state is touched only while the renderer runs. The clear colour alpha here is 1.0,
  // while Draw uses 0.0.
  if (BlueRoses::IsRunning()) {
    BlueRoses::ResetGLState();
    if (s.FogEnabled) {
      BlueRoses::SetFog(s.FogColor, s.FogNear, s.FogFar, s.FogBG);
      BlueRoses::EnableFog(true);
    } else {
      BlueRoses::EnableFog(false);
    }
    BlueRoses::SetClearColor(s.FogColor, 1.0f);
    BlueRoses::SetAmbientColor(s.AmbColor);
    BlueRoses::SetGlowIntensity(s.Bloom);
  }
  return 1;
}

void LevelData::FreeScene() {
  m_terrain.reset();
  m_scene.reset();
  m_partition.reset();
}

// Backgrounds.

void LevelData::RemoveBackground() {
  // The background scene came from the scene list, so it is handed back to the list rather than
  // deleted.
  if (m_backgroundScene) GetSceneList().Release(m_backgroundScene);
  m_backgroundScene = nullptr;
  m_backgroundTexture.reset();
  // The video is closed through the player that opened it, which is stored alongside it.
  if (m_backgroundVideo && m_videoPlayer && m_videoPlayer->Close) m_videoPlayer->Close(m_backgroundVideo);
  m_backgroundVideo = nullptr;
  m_videoPlayer = nullptr;
}

s32 LevelData::SetBackground(const char* name, u8 type, u32 blur, u32 unused, u32 option) {
  (void)unused;
  // The old background goes first, so any failure below leaves the level with no background and an
  // empty name.
  RemoveBackground();
  LevelSettings& s = m_settings;
  auto none = [&]() {
    m_backgroundType = LEVEL_BG_NONE;
    s.Background = "";
    return 0;
  };
  if (!name || !*name || type == LEVEL_BG_NONE) return none();
  Hash chosen;
  if (!TakeName(m_levelName.GetName(), "Background", name, chosen)) return none();

  DirScope dir;
  ChangeInto("/background");
  switch (type) {
    case LEVEL_BG_SCENE: {
      RScene* scene = ::GetScene(chosen);
      if (!scene) {
        LogError(LOG_LEVELS, "%s: background scene cannot be loaded", name);
        return none();
      }
      if (scene->meshCount && scene->meshes) {
        scene->meshes[0].ClearMaterialFlag(kBackgroundClear);
        scene->meshes[0].SetMaterialFlag(kBackgroundSet);
      }
      m_backgroundScene = scene;
      break;
    }
    case LEVEL_BG_IMAGE: {
      m_backgroundOption = option;
      std::unique_ptr<RTexture, TextureDeleter> texture(new RTexture);
      // Options 3 and above give kTextureOptionHigh, and lower ones kTextureOptionLow.
      texture->SetFlags(option >= 3 ? kTextureOptionHigh : kTextureOptionLow);
      if (!texture->Load(name)) {
        LogError(LOG_IMAGES, "%s: background image cannot be loaded", name);
        return none();
      }
      // A wrong width on that platform is only logged; the texture is still used.
      if (GetPlatform() == PLATFORM_WII && texture->GetWidth() != kWiiBackgroundWidth)
        LogError(LOG_IMAGES, "%s: Background dimension MUST be 852x480. Found: %dx%d", name,
                 static_cast<int>(texture->GetWidth()), static_cast<int>(texture->GetHeight()));
      // The blur writes its result back into the same texture.
      if (blur) BlueRoses::ApplyBlur(texture.get(), texture.get(), blur);
      m_backgroundTexture = std::move(texture);
      break;
    }
    case LEVEL_BG_VIDEO: {
      const LevelVideoPlayer* player = LoadState().video;
      if (!player || !player->Open) {
        // No host video player: no window to play in.
        LogError(LOG_LEVELS, "RVideo::Init need a parent window");
        return none();
      }
      void* video = player->Open(name);
      if (!video) {
        LogError(LOG_LEVELS, "%s: background video cannot be played", name);
        return none();
      }
      m_backgroundVideo = video;
      m_videoPlayer = player;
      break;
    }
    // An unknown type loads nothing, but its name and type are still stored and 1 is returned.
    default:
      break;
  }
  s.Background = chosen;
  m_backgroundType = type;
  return 1;
}

RScene* LevelData::GetBackgroundScene() const {
  // Each getter returns its resource only while the stored type matches, so a stale pointer of
  // another kind is never handed out.
  return m_backgroundType == LEVEL_BG_SCENE ? m_backgroundScene : nullptr;
}

RTexture* LevelData::GetBackgroundTexture() const {
  return m_backgroundType == LEVEL_BG_IMAGE ? m_backgroundTexture.get() : nullptr;
}

void* LevelData::GetBackgroundVideo() const {
  return m_backgroundType == LEVEL_BG_VIDEO ? m_backgroundVideo : nullptr;
}

// Queries.

const Hash& LevelData::GetMusic(s32 index) const {
  // The empty Hash returned when there is no such track.
  static const Hash kNone;
  if (m_music.empty()) return kNone;
  // A negative index picks a track at random; with three tracks the draw is reduced modulo 3.
  // Refused music names come back as empty entries.
  if (index < 0) index = static_cast<s32>(GetRandom().Get(0x7FFFFFFF) % m_music.size());
  if (static_cast<size_t>(index) >= m_music.size()) return kNone;
  return m_music[static_cast<size_t>(index)];
}

// Casts a ray straight down from the actor's position, first against the scenes of the other
// actors on the update list, and against the level scene only when none of them hit.
s32 LevelData::DropToGround(Actor* actor, u32 unused, bool testActors) {
  (void)unused;
  if (!actor) return 0;
  RVector& position = actor->GetTransform().transform.position;
  const f32 origin[3] = {position.x, position.y, position.z};
  const f32 down[3] = {0.0f, -1.0f, 0.0f};
  f32 distance = LEVEL_NO_HIT;
  bool hit = false;
  NodePool* pool = NodePool::GetCurrent();
  if (testActors && pool) {
    for (ActorListNode* n = pool->GetUpdateList().First(); n; n = n->next) {
      const Actor* other = n->actor;
      if (!other || other == actor || !other->GetScene()) continue;
      if (other->GetScene()->RayIntersect(origin, down, &distance, nullptr)) hit = true;
    }
  }
  if (!hit && m_scene) hit = m_scene->RayIntersect(origin, down, &distance, nullptr);
  RScene* own = actor->GetScene();
  // The actor needs its own scene with a mesh, because the height of the first mesh's box decides
  // where it rests.
  if (!hit || distance >= LEVEL_NO_HIT || !own || !own->meshCount || !own->meshes) return 0;
  // For example, a hit 10 units below with box[1] = -2 lowers the actor by 8, so the box bottom
  // meets the ground.
  position.y -= distance - std::fabs(own->meshes[0].box[1]);
  // The world matrix is marked stale so it is rebuilt from the new position.
  actor->GetTransform().flags &= static_cast<u16>(~PIVOT_WORLD_VALID);
  return 1;
}

void LevelData::Draw() {
  const LevelSettings& s = m_settings;
  if (s.FogEnabled) {
    BlueRoses::SetFog(s.FogColor, s.FogNear, s.FogFar, s.FogBG);
    BlueRoses::EnableFog(true);
  } else {
    BlueRoses::EnableFog(false);
  }
  BlueRoses::SetClearColor(s.FogColor, 0.0f);
  BlueRoses::SetAmbientColor(s.AmbColor);
  BlueRoses::SetGlowIntensity(s.Bloom);
  // FogBG sets the background alpha: 0.5 gives 127.5, stored as 127. NaN and negative values
  // become 0, and values above 1 are held at 255.
  f32 level = s.FogBG * 255.0f;
  if (!(level > 0.0f)) level = 0.0f;
  if (level > 255.0f) level = 255.0f;
  const u8 alpha = static_cast<u8>(level);
  if (RScene* scene = GetBackgroundScene())
    BlueRoses::SetBackground(BACKGROUND_SCENE, scene, alpha);
  else if (RTexture* texture = GetBackgroundTexture())
    BlueRoses::SetBackground(BACKGROUND_IMAGE, texture, alpha);
  else
    BlueRoses::SetBackground(BACKGROUND_NONE, nullptr, alpha);
  if (m_statCounter) m_statCounter->Start();
  // The partition tree is drawn in place of the scene when both exist, and the profiler counter
  // times whichever runs.
  if (m_partition)
    RPartitionTree::Draw(m_partition.get());
  else if (m_scene)
    m_scene->Draw(0);
  if (m_statCounter) m_statCounter->Stop();
}

s32 LevelData::GetScreen() const {
  const ProcessSlot* slot = Process_GetSlot(0);
  // The level is looked for in slot 0, and otherwise slot 1 is used whether or not it holds this
  // level.
  if (!slot || slot->GetLevelData() != this) slot = Process_GetSlot(1);
  if (!slot) return 1;
  return slot->IsMain() ? 0 : 1;
}

f32 LevelData::PowF(f32 base, f32 exponent) { return std::pow(base, exponent); }

f32 LevelData::Pow10F(f32 exponent) { return std::pow(10.0f, exponent); }

bool LevelData::SelectColor(u16 id) {
  const ColorResource* entry = ColorResource::FindById(id);
  // An unknown id stores all bits set and returns false.
  LoadState().selectedColor = entry ? entry->colour : 0xFFFFFFFFu;
  return entry != nullptr;
}

u32 LevelData::GetSelectedColor() { return LoadState().selectedColor; }

void LevelData::SetShared16(u16 a, u16 b, u16 c, u16 d) {
  // These four values are process-wide and are shared by every level.
  u16* v = LoadState().shared16;
  v[0] = a;
  v[1] = b;
  v[2] = c;
  v[3] = d;
}

void LevelData::GetShared16(u16 out[4]) {
  for (s32 i = 0; i < 4; ++i) out[i] = LoadState().shared16[i];
}

void LevelData::SetNamedValue(const Hash& name, f32 value) {
  // The name and value are stored per level, unlike the shared 16-bit values.
  m_valueName = name;
  m_namedValue = value;
}

void LevelData::SetPair16(u16 first, u16 second) {
  m_pair16[0] = first;
  m_pair16[1] = second;
}

bool LevelData::TemplateHasFlag200(const Actor* actor) {
  const NodeEvent* t = actor ? actor->GetTemplate() : nullptr;
  // Bit 0x200 is the bit the Layer constructor sets on its template, so this is true for templates
  // of constructed layers.
  return t && (t->flag0 & kTemplateFlag200) != 0;
}
