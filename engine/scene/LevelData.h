#pragma once
// Level settings and loading (minimal until the full loader lands): the
// level behaviour's name, the music list and the level's node pool filled
// from "<name>.bin" in the current folder.
#include <memory>
#include <vector>

#include "engine/core/Hash.h"
#include "engine/core/Types.h"

class CBehavior;

enum LevelBackgroundType : u8 { LEVEL_BG_NONE = 0, LEVEL_BG_SCENE = 1, LEVEL_BG_IMAGE = 2, LEVEL_BG_VIDEO = 3 };

class LevelData {
 public:
  LevelData();
  ~LevelData();
  LevelData(const LevelData&) = delete;
  LevelData& operator=(const LevelData&) = delete;

  s32 Load(const char* name);
  s32 LoadScene(const char* sceneName);
  void Draw();
  static void Flush() {}
  const Hash& GetMusic(s32 index) const;
  CBehavior* GetBehavior() const { return m_behavior; }
  u8 GetBackgroundType() const { return LEVEL_BG_NONE; }

  static void EnableLoadAbort(bool enable);
  static bool IsLoadAborted();

 private:
  Hash m_bhv;
  std::vector<Hash> m_music;
  CBehavior* m_behavior = nullptr;
};
