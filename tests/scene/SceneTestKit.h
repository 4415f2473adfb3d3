#pragma once
// Helpers of the scene runtime's tests: stores compiled from source text,
// a fixed frame time, a clean behaviour registry, a current pool and a
// music service recording the music scale.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/RDb.h"
#include "engine/core/RTimer.h"
#include "engine/scene/BehaviorRegistry.h"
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

}  // namespace scenetest
