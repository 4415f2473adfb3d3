#pragma once
// Helpers of the scene runtime's tests: stores compiled from source text,
// a fixed frame time, a clean behaviour registry, a current pool, a
// music service recording the music scale, an English-only language list,
// effect templates and the mouse at centred points.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameString.h"
#include "engine/core/RDb.h"
#include "engine/core/RTimer.h"
#include "engine/device/Touch.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/Effect.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "tools/lib/RDbText.h"

namespace scenetest {

// The ".bin" image of a source text; revision < 0 writes no revision.
inline std::vector<u8> Compile(const std::string& text, s32 revision = 1) {
  RDbText src;
  if (revision < 0)
    src.OmitRevision();
  else
    src.SetRevision(revision, false);
  std::vector<u8> image;
  const bool parsed = src.Parse(text.data(), text.size(), "test.txt");
  EXPECT_TRUE(parsed) << (src.Errors().empty() ? "" : src.Errors()[0]);
  EXPECT_TRUE(src.Build(image));
  return image;
}

inline bool LoadStore(RDb& db, const std::string& text, s32 revision = 1, const char* label = "level") {
  const std::vector<u8> image = Compile(text, revision);
  return db.LoadFromMemory(image.data(), static_cast<u32>(image.size()), label);
}

inline void WriteFile(const std::string& path, const std::vector<u8>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A fixed frame time for the scope.
class FrameTime {
 public:
  explicit FrameTime(f32 dt) : saved_(RTimer::frameTime) { RTimer::frameTime = dt; }
  ~FrameTime() { RTimer::frameTime = saved_; }

 private:
  f32 saved_;
};

// An empty behaviour registry for the scope (and after it).
struct CleanRegistry {
  CleanRegistry() { ClearAiLists(); }
  ~CleanRegistry() { ClearAiLists(); }
};

// A pool that is current for the scope.
class CurrentPool {
 public:
  CurrentPool() : saved_(NodePool::GetCurrent()) { NodePool::SetCurrent(&pool); }
  ~CurrentPool() { NodePool::SetCurrent(saved_); }
  NodePool pool;

 private:
  NodePool* saved_;
};

// A music service that records the music scales the level sets.
class ScaleRecorder final : public ProcessMusicService {
 public:
  void PlayMusic(const char*, f32) override {}
  bool IsMusicPlaying(const char*) override { return false; }
  s32 GetMusicVolume() override { return 127; }
  void SetMusicVolume(s32) override {}
  void SetMusicScale(f32 scale) override { scales.push_back(scale); }
  std::vector<f32> scales;
};

// The game's language list is English alone ("English", folder "eng",
// prefix "en"), chosen by no name.
inline void UseEnglishOnly() {
  Array<LanguageParam, 4> list;
  LanguageParam eng;
  eng.Name = "English";
  eng.File = "English";
  eng.Folder = "eng";
  eng.Prefix = "en";
  list.Add(eng);
  GameString::SetLanguageList(list, "");
}

// The effect template of section "Fx" of a source text (label "tmpl"), held
// once (reference count 1); a store that does not load fails the test.
inline NodeEffect* ReadEffectTemplate(const std::string& source) {
  RDb store;
  EXPECT_TRUE(LoadStore(store, source));
  NodeEffect* t = static_cast<NodeEffect*>(NodeEvent::Create(CLASS_EFFECT));
  NodeEvent::Read(t, store, "Fx", CLASS_EFFECT, "tmpl");
  t->refCount = 1;
  return t;
}

// The mouse as the host feeds it to the touch, at centred screen points (x
// right, y up): Start finds where the view's centre lies in the mouse's
// pixels and clears the touch; Move holds the mouse over a point, pressed or
// not; Feed gives the touch the mouse's state, once a frame.
class CentredMouse {
 public:
  void Start() {
    const s32 origin[2] = {0, 0};
    RTouch::UpdateFromMouse(origin, false);
    RTouchPos p;
    RTouch::GetPos(&p);
    centre_[0] = -p.x;
    centre_[1] = p.y;
    RTouch::Clear();
  }
  void Move(s32 x, s32 y, bool down) {
    at_[0] = x;
    at_[1] = y;
    down_ = down;
  }
  void Press(bool down) { down_ = down; }
  void Feed() const {
    const s32 p[2] = {at_[0] + centre_[0], centre_[1] - at_[1]};
    RTouch::UpdateFromMouse(p, down_);
  }

 private:
  s32 centre_[2] = {0, 0};
  s32 at_[2] = {0, 0};
  bool down_ = false;
};

}  // namespace scenetest
