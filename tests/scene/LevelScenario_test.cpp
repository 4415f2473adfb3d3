// A whole level made by our tools runs under the level process: the level
// file (rdbc) names a used level and a scene folder below /levels_data that
// holds the scene (scenec), the collision terrain (terrainc) and the
// partition (partc). Go2Level loads it into slot 0; for 60 frames the actors
// update, a crate drops onto the scene, and the current terrain answers
// height queries; the next level's switch frees it all and leaves no
// current terrain.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/physics/RTerrain.h"
#include "engine/render/RPartitionTree.h"
#include "engine/render/RScene.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"

namespace {

constexpr f32 kDt = 1.0f / 64.0f;

struct World {
  std::vector<std::string> events;
  std::map<u32, int> ticks;          // AI_Tick steps by actor id
  std::vector<s32> drops;            // DropToGround results
  std::vector<f32> heightAfterDrop;  // the crate's y after its drop
};
World* g_world = nullptr;

// ---- the level process: the loader as the level process runs it -----------
void LevelInit() {
  const char* name = reinterpret_cast<const char*>(Process_GetParam(PROCESS_SELECT_CURRENT));
  g_world->events.push_back(std::string("Init:") + name);
  NodePool* pool = new NodePool;
  LevelData* level = new LevelData;
  Process_SetPool(pool, PROCESS_SELECT_CURRENT);
  Process_SetCurPool(pool);
  Process_SetLevelData(level, PROCESS_SELECT_CURRENT);
  Process_SetCurLevelData(level);
  RFile::ChangeDir("/levels", false);
  if (!level->Load(name)) g_world->events.push_back("LoadFailed");
  Process_SetBehavior(level->GetBehavior(), PROCESS_SELECT_CURRENT);
  if (!level->LoadScene("")) g_world->events.push_back("LoadSceneFailed");
}
void LevelUpdate() { Process_GetPool(PROCESS_SELECT_CURRENT)->Update(); }
void LevelDraw() { Process_GetPool(PROCESS_SELECT_CURRENT)->Draw(); }
void LevelExit() {
  g_world->events.push_back("Exit");
  Process_SetBehavior(nullptr, PROCESS_SELECT_CURRENT);
  delete Process_GetLevelData(PROCESS_SELECT_CURRENT);
  Process_SetLevelData(nullptr, PROCESS_SELECT_CURRENT);
  Process_SetCurLevelData(nullptr);
  delete Process_GetPool(PROCESS_SELECT_CURRENT);
  Process_SetPool(nullptr, PROCESS_SELECT_CURRENT);
  Process_SetCurPool(nullptr);
}
const GenericProcessHooks kLevelHooks = {LevelInit, LevelUpdate, LevelDraw, nullptr, LevelExit};

// ---- behaviours -------------------------------------------------------------
Actor* Self(void* owner) { return static_cast<Actor*>(owner); }
const BehaviorTransition kStay[] = {{nullptr, -1.0f, -1}};

struct Tick : BehaviorData {
  void Step(void* owner) { ++g_world->ticks[Self(owner)->GetId()]; }
};
const BehaviorState kTickStates[] = {{AsHandler(&Tick::Step), kStay, 1, "AI_TICK"}};
CBehavior* MakeTick() { return new CBehavior(kTickStates, 1, new Tick); }

// Drops its actor onto the level's scene at its first step, then rests.
struct Drop : BehaviorData {
  void Fall(void* owner) {
    Actor* a = Self(owner);
    g_world->drops.push_back(Process_GetCurLevelData()->DropToGround(a, 0, false));
    g_world->heightAfterDrop.push_back(a->GetTransform().transform.position.y);
  }
};
const BehaviorTransition kFallen[] = {{nullptr, 0.0f, 1}};
const BehaviorState kDropStates[] = {{AsHandler(&Drop::Fall), kFallen, 1, "AI_DROP_FALL"},
                                     {nullptr, kStay, 1, "AI_DROP_REST"}};
CBehavior* MakeDrop() { return new CBehavior(kDropStates, 2, new Drop); }

class LevelScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    g_world = &world_;
    RegisterAI(MakeTick, Hash("AI_Tick"), CLASS_GENERIC);
    RegisterAI(MakeDrop, Hash("AI_Drop"), CLASS_ENTITY);
    savedMode_ = GetPlatformMode();
    SetPlatform(PLATFORM_PC);
    SetDualScreen(false);
    previousMusic_ = Process_SetMusicService(&music_);
    previousHooks_ = Process_SetGenericHooks(&kLevelHooks);
    Process_SetPool(nullptr, 0);
    Process_SetLevelData(nullptr, 0);
    ProcessSlot* slot = Process_GetSlot(0);
    slot->Init(0);
    Process_InitOAM(0);
    Process_InitFader(0);
    Process_GetFader(0)->SetAlpha(0);
    Process_GetFader(0)->SetLevel(0.0f);
    Process_SetCurrentScreen(0);
    LevelData::EnableLoadAbort(false);
  }
  void TearDown() override {
    if (Process_GetPool(0)) LevelExit();
    Process_GetSlot(0)->Init(0);  // no level change left under way
    Process_SetGenericHooks(previousHooks_);
    Process_SetMusicService(previousMusic_);
    SetPlatformMode(savedMode_);
    Process_SetCurrentScreen(0);
    g_world = nullptr;
  }

  void Frame() {
    Process_UpdateFaders(kDt);
    Process_GetSlot(0)->Update();
    Process_GetSlot(0)->Draw();
  }
  NodePool* Pool() { return Process_GetPool(0); }
  LevelData* Level() { return Process_GetLevelData(0); }

  scenetest::CleanRegistry registry_;
  scenetest::FrameTime dt_{kDt};
  DataRootScope root_{DataRootScope::Fixture("levelroot")};
  World world_;
  scenetest::ScaleRecorder music_;
  ProcessMusicService* previousMusic_ = nullptr;
  u32 savedMode_ = 0;
  const GenericProcessHooks* previousHooks_ = nullptr;
};

TEST_F(LevelScenario, MeadowLoadsRunsAndUnloads) {
  LogRecorder log;
  ASSERT_EQ(Go2Level("Meadow", 0, 0, 0.0f), 1);
  ASSERT_EQ(world_.events, std::vector<std::string>{"Init:Meadow"});
  ASSERT_NE(Level(), nullptr);
  ASSERT_NE(Pool(), nullptr);

  // The level's settings, its own scene folder (not the used level's), and
  // its scene data.
  const LevelSettings& s = Level()->GetSettings();
  EXPECT_EQ(s.SceneName, Hash("Meadow"));
  EXPECT_EQ(s.FogColor, 0xFF402010u);
  ASSERT_EQ(music_.scales.size(), 1u);
  EXPECT_NEAR(music_.scales[0], 0.501187f, 1e-4f);
  ASSERT_NE(Level()->GetScene(), nullptr);
  ASSERT_NE(Level()->GetTerrain(), nullptr);
  ASSERT_NE(Level()->GetPartition(), nullptr);
  EXPECT_EQ(GetCurrentTerrain(), Level()->GetTerrain());

  // Two actors of the level (group 0) and two of the used level (group 1).
  const u32 g = 0x400000;
  Actor* crate = Pool()->FindById(2);
  Actor* propCrate = Pool()->FindById(g | 2);
  ASSERT_NE(crate, nullptr);
  ASSERT_NE(propCrate, nullptr);
  ASSERT_NE(Pool()->FindById(1), nullptr);
  ASSERT_NE(Pool()->FindById(g | 1), nullptr);
  EXPECT_EQ(Pool()->GetActorCount(), 4);
  ASSERT_NE(crate->GetScene(), nullptr);

  for (int f = 1; f <= 60; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    Frame();
    EXPECT_EQ(world_.ticks[1], f);
    EXPECT_EQ(world_.ticks[g | 1], f);
  }
  // The crate fell once, from 500 onto the floor at 0: its box, 32 below
  // its node, rests on the floor.
  ASSERT_EQ(world_.drops, std::vector<s32>{1});
  EXPECT_EQ(world_.heightAfterDrop[0], 32.0f);
  EXPECT_EQ(crate->GetTransform().transform.position.y, 32.0f);
  EXPECT_FLOAT_EQ(crate->GetTransform().world.t[1], 32.0f);
  EXPECT_EQ(propCrate->GetTransform().transform.position.y, 700.0f);

  // Height queries against the current terrain: the slope y = x / 4.
  RTerrain* terrain = GetCurrentTerrain();
  ASSERT_NE(terrain, nullptr);
  const struct {
    f32 x, z, height;
  } points[] = {{0, 0, 0}, {400, 100, 100}, {-400, -300, -100}, {1000, 900, 250}, {-1000, 0, -250}};
  for (const auto& p : points) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.z));
    RVector at;
    at.Set(p.x, 5000.0f, p.z);
    f32 height = 0.0f;
    ASSERT_NE(terrain->GetHeight(at, &height), nullptr);
    EXPECT_NEAR(height, p.height, 0.01f);
  }
  RVector outside;
  outside.Set(5000.0f, 0.0f, 5000.0f);
  EXPECT_EQ(terrain->GetHeight(outside, nullptr), nullptr);

  for (const LogRecord& r : log.records()) EXPECT_NE(r.severity, 'E') << r.text;

  // The next level has no scene: the switch frees Meadow's, and nothing
  // names its terrain any more.
  ASSERT_EQ(Go2Level("Grassless", 0, 0, 0.0f), 1);
  for (int f = 0; f < 40 && world_.events.size() < 3; ++f) Frame();
  ASSERT_EQ(world_.events, (std::vector<std::string>{"Init:Meadow", "Exit", "Init:Grassless"}));
  EXPECT_EQ(GetCurrentTerrain(), nullptr);
  EXPECT_EQ(Level()->GetTerrain(), nullptr);
  EXPECT_EQ(Pool()->GetActorCount(), 1);
}

}  // namespace
