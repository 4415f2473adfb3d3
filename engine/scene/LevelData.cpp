#include "engine/scene/LevelData.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/RDb.h"
#include "engine/core/RRandom.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"

LevelData::LevelData() = default;

LevelData::~LevelData() { delete m_behavior; }

s32 LevelData::Load(const char* name) {
  if (NodePool* pool = Process_GetCurPool()) pool->Clear();
  RDb store;
  if (!store.Load(name)) {
    LogError(LOG_LEVELS, "%s.bin: level file not loaded", name);
    return 0;
  }
  const s32 nMusic = store.Get<s32, 13>("Music_N", "LEVEL", 0);
  m_music.clear();
  for (s32 i = 0; i < nMusic && i < 64; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "Music_%d", static_cast<int>(i));
    m_music.push_back(Hash(store.GetString(key, "LEVEL", "")));
  }
  m_bhv = store.GetString("bhv", "LEVEL", "");
  if (NodePool* pool = Process_GetCurPool()) pool->Load(store, name);
  if (!m_bhv.IsEmpty()) m_behavior = GetAI(m_bhv, N_EVENT);
  store.Unload();
  return 1;
}

s32 LevelData::LoadScene(const char*) { return 1; }
void LevelData::Draw() {}

const Hash& LevelData::GetMusic(s32 index) const {
  static const Hash kNone;
  if (m_music.empty()) return kNone;
  if (index < 0) index = static_cast<s32>(GetRandom().Get(0x7FFFFFFF) % m_music.size());
  if (static_cast<size_t>(index) >= m_music.size()) return kNone;
  return m_music[static_cast<size_t>(index)];
}

void LevelData::EnableLoadAbort(bool) {}
bool LevelData::IsLoadAborted() { return false; }
