// A room's frame: GenericProcess_Update of the content's "Room_Romper" (the
// room process's step with game time and alerts, the baby's behaviour and
// face, the room's objects) with 50 more objects on "Rotate Old AI" (17),
// "VisibilityOnSignal" (17, on a channel) and "Generic-Effect Dummy" (16,
// each under an effect), against GenericProcess_Update of an empty level
// (a "[LEVEL]" section and nothing else: no actors, no level behaviour, no
// scene) under the same game object: what a room costs the level process a
// frame. Both on the game's test root (build/fixtures/gameroot; the empty
// level in a copy of it made of links, with the one more level file), one
// screen, frames of 1/64 s; the room's clock goes back to 10:00 now and then
// (untimed), so no night falls.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/GameRoot.h"
#include "engine/core/Hash.h"
#include "engine/core/RTimer.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorChannel.h"
#include "engine/scene/LevelProcess.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "game/model/GameState.h"
#include "tools/lib/RDbText.h"

namespace {

constexpr f32 kDt = 1.0f / 64.0f;

// The game object on the test root with screen 0 started as the host
// starts it.
class Game {
 public:
  Game() : root_("roomframebench", kDt, bench::GameRoot::kNoDisplay) {}
  GameState& G() { return root_.G(); }
  // Enters a level (the first entry of the slot switches at once).
  bool Enter(const char* level) { return Go2Level(level, 0, 0, 0.0f) != 0; }
  // The baby at twelve months, 10:00.
  void Morning() {
    G().Baby().SetPhase(1);
    G().Baby().AddSeconds(10 * 3600);
  }

 private:
  bench::GameRoot root_;
};

// The game root's entries linked from a temporary folder, "levels" a folder
// of links with "levels/Bench_Empty.bin" added: the data root while it lives.
class EmptyLevelRoot {
 public:
  static constexpr const char* kLevel = "Bench_Empty";
  EmptyLevelRoot() {
    const std::string source = std::string(DVK_FIXTURE_DIR) + "/gameroot";
    char templ[] = "/tmp/roomframeempty.XXXXXX";
    if (!mkdtemp(templ)) return;
    root_ = templ;
    LinkAll(source, root_, "levels");
    if (mkdir((root_ + "/levels").c_str(), 0777) != 0) return;
    made_.push_back(root_ + "/levels");
    LinkAll(source + "/levels", root_ + "/levels", nullptr);
    RDbText text;
    std::vector<u8> image;
    const std::string src = "[LEVEL]\nbool FogEnabled = 0\n";
    if (!text.Parse(src.data(), src.size(), "Bench_Empty.txt") || !text.Build(image)) return;
    const std::string file = root_ + "/levels/" + kLevel + ".bin";
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    made_.push_back(file);
    if (!out) return;
    out.close();
    saved_ = RFile::GetRootDir();
    RFile::SetRootDir(root_.c_str());
    RFile::InitDirStack();
    ok_ = true;
  }
  ~EmptyLevelRoot() {
    if (ok_) {
      RFile::SetRootDir(saved_.c_str());
      RFile::InitDirStack();
    }
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      if (unlink(it->c_str()) != 0) rmdir(it->c_str());
    if (!root_.empty()) rmdir(root_.c_str());
  }
  bool ok() const { return ok_; }

 private:
  void LinkAll(const std::string& from, const std::string& to, const char* except) {
    DIR* dir = opendir(from.c_str());
    if (!dir) return;
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name == "." || name == ".." || (except && name == except)) continue;
      if (symlink((from + "/" + name).c_str(), (to + "/" + name).c_str()) == 0) made_.push_back(to + "/" + name);
    }
    closedir(dir);
  }
  std::string root_, saved_;
  std::vector<std::string> made_;
  bool ok_ = false;
};

void AddObjects(NodePool& pool) {
  for (int i = 0; i < 17; ++i) {
    Actor* a = pool.CreateDefaultActor(CLASS_ENTITY);
    pool.AddActivate(a);
    a->SetBehavior(Hash("Rotate Old AI"));
  }
  for (int i = 0; i < 17; ++i) {
    Actor* a = pool.CreateDefaultActor(CLASS_ENTITY);
    pool.AddActivate(a);
    ActorChannel_Join(a, Hash("bench"), 0x2);
    a->SetBehavior(Hash("VisibilityOnSignal"));
  }
  for (int i = 0; i < 16; ++i) {
    Actor* effect = pool.CreateDefaultActor(CLASS_EFFECT);
    Actor* a = pool.CreateDefaultActor(CLASS_ENTITY);
    pool.AddActivate(a);
    a->SetParent(effect);
    a->SetBehavior(Hash("Generic-Effect Dummy"));
  }
}

void Frames(benchmark::State& state, Game& game, const char* level) {
  s64 frames = 0;
  for (auto _ : state) {
    if ((++frames & 4095) == 0) {
      state.PauseTiming();
      game.Morning();
      state.ResumeTiming();
    }
    GenericProcess_Update();
    benchmark::ClobberMemory();
  }
  if (!Process_IsIdle(0)) state.SkipWithError((std::string(level) + " left").c_str());
}

void BM_RoomFrame(benchmark::State& state) {
  Game game;
  game.Morning();
  if (!game.Enter("Room_Romper") || !game.G().GetBabyActor()) {
    state.SkipWithError("Room_Romper not entered");
    return;
  }
  NodePool* pool = Process_GetPool(0);
  AddObjects(*pool);
  state.counters["actors"] = static_cast<double>(pool->GetActorCount());
  Frames(state, game, "Room_Romper");
}
BENCHMARK(BM_RoomFrame)->Unit(benchmark::kMicrosecond);

void BM_EmptyLevelFrame(benchmark::State& state) {
  Game game;
  game.Morning();
  EmptyLevelRoot root;
  if (!root.ok() || !game.Enter(EmptyLevelRoot::kLevel)) {
    state.SkipWithError("the empty level not entered");
    return;
  }
  state.counters["actors"] = static_cast<double>(Process_GetPool(0)->GetActorCount());
  if (Process_GetPool(0)->GetActorCount() != 0) state.SkipWithError("the empty level has actors");
  Frames(state, game, EmptyLevelRoot::kLevel);
}
BENCHMARK(BM_EmptyLevelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
