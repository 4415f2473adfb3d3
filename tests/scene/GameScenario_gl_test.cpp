// The game object's whole round under a display: a test game derived from
// the game object registers its behaviours, a driver plays the host's frame
// order, level A (made by our tools) runs, its level behaviour moves the
// screen to level B through a white fade, and a missing level is refused.
#include "tests/render/GlWindow.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/RTimer.h"
#include "engine/device/Input.h"
#include "engine/device/RSound.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "tests/scene/GameInfoTestKit.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/Recorders.h"
#include "tests/support/ToolRun.h"

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 96;
constexpr f32 kDt = 1.0f / 64.0f;
constexpr s32 kFramesInA = 300;

// What the game's behaviours saw.
struct Record {
  std::map<u32, s32> walked;  // actor id -> steps
  s32 walkersGone = 0;        // walker data deleted
  s32 levelSteps = 0;
  bool requestedB = false;
};
Record* g_record = nullptr;

struct Walker : BehaviorData {
  ~Walker() override { ++g_record->walkersGone; }
  void Walk(void* owner) {
    Actor* a = static_cast<Actor*>(owner);
    ++g_record->walked[a->GetId() & 0xFFFF];
    a->GetTransform().transform.position.x += 1.0f;
  }
};
const BehaviorTransition kStay[] = {{nullptr, -1.0f, -1}};
const BehaviorState kWalkerStates[] = {{AsHandler(&Walker::Walk), kStay, 1, "AI_WALK"}};
CBehavior* MakeWalker() { return new CBehavior(kWalkerStates, 1, new Walker); }

// Level A's behaviour: after its frames, level B with a white fade.
struct GoToB : BehaviorData {
  void Step(void*) {
    ++g_record->levelSteps;
    if (g_record->levelSteps == kFramesInA + 1) {
      EXPECT_EQ(Go2Level("LevelB", PROCESS_SELECT_CURRENT, 1, 0.5f), 1);
      g_record->requestedB = true;
    }
  }
};
const BehaviorState kGoToBStates[] = {{AsHandler(&GoToB::Step), kStay, 1, "LEVEL_GOTOB"}};
CBehavior* MakeGoToB() { return new CBehavior(kGoToBStates, 1, new GoToB); }

// The game as the engine sees it: its behaviours registered at construction,
// its level hooks calling the base.
class TestGame : public GameInfo {
 public:
  TestGame() {
    RegisterAI(MakeWalker, Hash("AI_Walker"), CLASS_GENERIC);
    RegisterAI(MakeGoToB, Hash("LEVEL_GoToB"), ACTOR_CLASS_LEVEL);
  }
  void Update() override {
    GameInfo::Update();
    ++updates;
  }
  s32 LoadLevel(const char* name) override {
    loads.push_back(name);
    return GameInfo::LoadLevel(name);
  }
  void UnloadLevel() override {
    ++unloads;
    GameInfo::UnloadLevel();
  }
  s32 updates = 0;
  s32 unloads = 0;
  std::vector<std::string> loads;
};

class GameScenario : public RendererWindowTest {
 protected:
  GameScenario() : RendererWindowTest(kWidth, kHeight, 0xFF000000u) {}
  void SetUp() override {
    RendererWindowTest::SetUp();
    g_record = &record_;
    MakeData();
    game_.reset(new TestGame);
    game_->Init(0, 0);
  }
  void TearDown() override {
    game_.reset();
    g_record = nullptr;
    RendererWindowTest::TearDown();
  }

  // The levels by the store compiler, the floor's scene by the scene writer.
  void MakeData() {
    const std::string src = std::string(DVK_SOURCE_DIR) + "/tests/data/game/";
    const TempDir& dir = root_.Dir();
    for (const char* level : {"LevelA", "LevelB"}) {
      const ToolRun r = RunTool("rdbc -o " + dir.At(std::string("levels/") + level + ".bin") + " " + src +
                                level + ".txt");
      ASSERT_EQ(r.code, 0) << r.out;
    }
    dir.MakeDir("levels_data/floor");
    const ToolRun scene = RunTool("scenec -o " + dir.At("levels_data/floor/floor.r") + " " + src + "floor.obj");
    ASSERT_EQ(scene.code, 0) << scene.out;
  }

  // One frame in the host's order: input, sound, faders, then the view of
  // screen 0: the game's step, the slot's Update and Draw, the frame's
  // queued drawing, the fader's cover.
  std::vector<unsigned char> Frame() {
    BlueRoses::BeginFrame();
    Input::UpdateAll();
    RSound::Handler();
    Process_UpdateFaders(kDt);
    game_->Update();
    Process_GetSlot(0)->Update();
    Process_GetSlot(0)->Draw();
    BlueRoses::EndFrame(0);
    Process_DrawFader(0);
    return ReadBack();
  }
  static std::vector<int> Centre(const std::vector<unsigned char>& rgba) {
    const unsigned char* p = &rgba[(static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4];
    return {p[0], p[1], p[2]};
  }

  scenetest::CleanRegistry registry_;
  scenetest::FrameTime dt_{kDt};
  gametest::LevelRoot root_;
  gametest::Screens screens_;
  Record record_;
  std::unique_ptr<TestGame> game_;
};

TEST_F(GameScenario, LevelAHandsOverToLevelBThroughAWhiteFade) {
  LogRecorder log;
  ASSERT_EQ(Go2Level("LevelA", 0, 0, 0.0f), 1);
  ASSERT_EQ(game_->loads, std::vector<std::string>{"LevelA"});
  NodePool* poolA = Process_GetPool(0);
  ASSERT_NE(poolA, nullptr);
  ASSERT_EQ(poolA->GetActorCount(), 3);
  EXPECT_EQ(screens_.music.played, std::vector<std::string>{"theme"});

  std::vector<int> before;
  for (s32 i = 0; i < kFramesInA; ++i) {
    const std::vector<unsigned char> picture = Frame();
    if (i == kFramesInA - 1) before = Centre(picture);
    ASSERT_FALSE(record_.requestedB) << "frame " << i;
  }
  EXPECT_EQ(game_->updates, kFramesInA);
  for (u32 id : {1u, 2u, 3u}) EXPECT_EQ(record_.walked[id], kFramesInA + 1) << id;  // + the entry step
  EXPECT_EQ(record_.walkersGone, 0);

  // The request, then the white fade: whiter at its middle than before it.
  std::vector<int> middle;
  s32 frames = 0;
  for (; frames < 200 && Process_GetPool(0) == poolA; ++frames) {
    const std::vector<unsigned char> picture = Frame();
    const Fader* fader = Process_GetFader(0);
    if (middle.empty() && fader->GetAlpha() > 100 && fader->GetAlpha() < 160) middle = Centre(picture);
  }
  ASSERT_TRUE(record_.requestedB);
  ASSERT_FALSE(middle.empty());
  for (size_t c = 0; c < 3; ++c) {
    EXPECT_GT(middle[c], before[c] + 60) << c;
    EXPECT_GE(middle[c], 100) << c;
  }
  // Every actor of A went with its pool; B runs.
  EXPECT_EQ(record_.walkersGone, 3);
  EXPECT_EQ(game_->unloads, 1);
  EXPECT_EQ(game_->loads, (std::vector<std::string>{"LevelA", "LevelB"}));
  ASSERT_NE(Process_GetPool(0), nullptr);
  EXPECT_EQ(Process_GetPool(0)->GetActorCount(), 2);
  EXPECT_EQ(Process_GetPool(0)->FindById(1), nullptr);
  for (s32 i = 0; i < 60; ++i) Frame();
  EXPECT_TRUE(Process_IsIdle(0));
  EXPECT_GT(record_.walked[11], 50);
  EXPECT_GT(record_.walked[12], 50);
  // B has no music: A's plays on.
  EXPECT_EQ(screens_.music.played, std::vector<std::string>{"theme"});

  // A missing level is refused; B stays.
  NodePool* poolB = Process_GetPool(0);
  EXPECT_EQ(Go2Level("LevelC", 0, 0, 0.25f), 0);
  EXPECT_TRUE(log.Contains("Go2Level: <LevelC>: no level file", 'E'));
  const s32 walked = record_.walked[11];
  for (s32 i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(Process_GetPool(0), poolB);
  EXPECT_EQ(record_.walked[11], walked + 30);
  EXPECT_STREQ(reinterpret_cast<const char*>(Process_GetParam(0)), "LevelB");
}

}  // namespace
