// The game object's whole round under a display: a test game derived from
// the game object registers its behaviours, a driver plays the host's frame
// order, level A (made by our tools) runs, its level behaviour moves the
// screen to level B through a white fade, and a missing level is refused;
// the game's save object keeps its fields through the card file, and the
// credits come from stores and fonts made by our tools.
#include "tests/render/GlWindow.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/BitStream.h"
#include "engine/core/GameString.h"
#include "engine/core/Platform.h"
#include "engine/core/RTimer.h"
#include "engine/device/EEPROM_File.h"
#include "engine/device/Input.h"
#include "engine/device/RSound.h"
#include "engine/physics/RTerrain.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/Credits.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/GameInfoSave.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "engine/render/FontPrint.h"
#include "tests/scene/GameInfoTestKit.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"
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
    // One step at the entry, one per frame: the frame after kFramesInA.
    if (g_record->levelSteps == kFramesInA + 2) {
      EXPECT_EQ(Go2Level("LevelB", PROCESS_SELECT_CURRENT, 1, 0.5f), 1);
      g_record->requestedB = true;
    }
  }
};
const BehaviorState kGoToBStates[] = {{AsHandler(&GoToB::Step), kStay, 1, "LEVEL_GOTOB"}};
CBehavior* MakeGoToB() { return new CBehavior(kGoToBStates, 1, new GoToB); }

// The game's save object: three files, a header and the packed fields.
class TestSave : public GameInfoSave {
 public:
  enum : u16 { FIELD_COUNT = 5 };
  static constexpr u32 kOffset = 16;
  TestSave() {
    static const SaveFileRef files[] = {{"baby1.bin", 3000}, {"baby2.bin", 3000}, {"baby3.bin", 3000}, {"", 0}};
    EXPECT_TRUE(Init(files, nullptr));
    static const BitStreamField fields[FIELD_COUNT] = {{0, 1}, {0, 99}, {-50, 50}, {1990, 2100}, {0, 1000000}};
    GetStream().Init(fields, FIELD_COUNT);
  }
  void Pack(const u32 (&values)[FIELD_COUNT]) {
    for (u16 i = 0; i < FIELD_COUNT; ++i) EXPECT_TRUE(GetStream().Set(i, values[i])) << i;
  }
  std::vector<u32> Fields() {
    std::vector<u32> out;
    for (u16 i = 0; i < FIELD_COUNT; ++i) out.push_back(static_cast<u32>(GetStream().Get(i)));
    return out;
  }
};

// The game as the engine sees it: its behaviours registered at construction,
// its level hooks calling the base, its save object stepped every frame.
class TestGame : public GameInfo {
 public:
  TestGame() {
    RegisterAI(MakeWalker, Hash("AI_Walker"), CLASS_GENERIC);
    RegisterAI(MakeGoToB, Hash("LEVEL_GoToB"), ACTOR_CLASS_LEVEL);
  }
  void Update() override {
    GameInfo::Update();
    if (save) save->Update();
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
  std::unique_ptr<TestSave> save;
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
    LevelData::EnableLoadAbort(true);  // as the host starts up
  }
  void TearDown() override {
    game_.reset();
    LevelData::EnableLoadAbort(false);
    g_record = nullptr;
    RendererWindowTest::TearDown();
  }

  // The levels by the store compiler, the floor's scene by the scene writer
  // and its collision terrain by the terrain writer.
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
    const ToolRun terrain = RunTool("terrainc -o " + dir.At("levels_data/floor/floor.rt") + " " + src + "floor.obj");
    ASSERT_EQ(terrain.code, 0) << terrain.out;
  }

  // One frame in the host's order, read back.
  std::vector<unsigned char> Frame() {
    gametest::HostOrderFrame(*game_, kDt);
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
  // A's scene and terrain from its scene folder: the floor answers at height 0.
  LevelData* levelA = Process_GetLevelData(0);
  ASSERT_NE(levelA, nullptr);
  EXPECT_NE(levelA->GetScene(), nullptr);
  ASSERT_NE(levelA->GetTerrain(), nullptr);
  EXPECT_EQ(GetCurrentTerrain(), levelA->GetTerrain());
  f32 height = -1.0f;
  RVector probe;
  probe.Set(100.0f, 500.0f, -200.0f);
  EXPECT_NE(GetCurrentTerrain()->GetHeight(probe, &height), nullptr);
  EXPECT_NEAR(height, 0.0f, 0.01f);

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
  // Before the fade the screen showed A's clear colour (its FogColor).
  EXPECT_EQ(before, (std::vector<int>{0x60, 0x30, 0x18}));
  // Each channel a third or more of the way to white from what the level
  // showed.
  for (size_t c = 0; c < 3; ++c) {
    EXPECT_GE(middle[c], before[c] + (255 - before[c]) / 3) << c;
    EXPECT_LT(middle[c], 250) << c;  // not yet the full cover
  }
  // Every actor of A went with its pool; B runs.
  EXPECT_EQ(record_.walkersGone, 3);
  EXPECT_EQ(game_->unloads, 1);
  EXPECT_EQ(game_->loads, (std::vector<std::string>{"LevelA", "LevelB"}));
  ASSERT_NE(Process_GetPool(0), nullptr);
  EXPECT_EQ(Process_GetPool(0)->GetActorCount(), 2);
  EXPECT_EQ(Process_GetPool(0)->FindById(1), nullptr);
  // B's own floor is the current terrain now.
  ASSERT_NE(Process_GetLevelData(0), nullptr);
  EXPECT_EQ(GetCurrentTerrain(), Process_GetLevelData(0)->GetTerrain());
  EXPECT_NE(GetCurrentTerrain(), nullptr);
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

// The save object packs its fields, saves them to the card file while the
// level runs, changes them and loads them back verified.
TEST_F(GameScenario, TheSaveObjectKeepsItsFieldsThroughTheCard) {
  const u32 savedMode = GetPlatformMode();
  SetPlatform(PLATFORM_PC);
  EEPROM_File::Shutdown();
  const std::string card = root_.Dir().At("Dorvelkin.sav");
  EEPROM_File::SetFileName(("host:" + card).c_str());
  ASSERT_EQ(Go2Level("LevelB", 0, 0, 0.0f), 1);

  game_->save.reset(new TestSave);
  TestSave& save = *game_->save;
  const u32 first[TestSave::FIELD_COUNT] = {1, 42, static_cast<u32>(-17), 2026, 765432};
  const u32 second[TestSave::FIELD_COUNT] = {0, 3, 50, 1990, 1};
  save.Pack(first);
  save.SetCurrentFile(1);
  std::memcpy(save.GetDataBuffer(), "DVKSAVE1", 8);
  ASSERT_TRUE(save.StreamPreSave(TestSave::kOffset));
  ASSERT_TRUE(save.StartSave());
  for (s32 i = 0; i < 4; ++i) Frame();
  EXPECT_FALSE(save.IsBusy());
  EXPECT_EQ(save.GetLastResult(), 0);
  EXPECT_TRUE(save.FileHasData(1));
  // The card file holds the stream in file 1's region.
  FILE* f = std::fopen(card.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<u8> bytes(9016);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  ASSERT_EQ(got, bytes.size());
  EXPECT_EQ(std::memcmp(bytes.data() + 3004 + TestSave::kOffset, save.GetStream().Data(), save.GetStream().Size()),
            0);

  save.Pack(second);
  EXPECT_EQ(save.Fields(), std::vector<u32>(std::begin(second), std::end(second)));
  // Only the card can give the fields back: the buffer is wiped and another
  // file made current before file 1 is loaded again.
  std::memset(save.GetDataBuffer(), 0, save.GetDataBufferSize());
  save.SetCurrentFile(0);
  save.SetCurrentFile(1);
  ASSERT_TRUE(save.StartLoad(false));
  for (s32 i = 0; i < 4; ++i) Frame();
  EXPECT_FALSE(save.IsBusy());
  ASSERT_EQ(save.StreamPostLoad(TestSave::kOffset, true), &save.GetStream());
  EXPECT_EQ(save.Fields(), std::vector<u32>(std::begin(first), std::end(first)));
  EXPECT_EQ(save.GetCriticalError(), GameInfoSave::CRITICAL_NONE);

  game_->save.reset();
  EEPROM_File::Shutdown();
  EEPROM_File::SetFileName("");
  SetPlatformMode(savedMode);
}

// The credits: rdbc stores and fontc fonts give every line with its style.
TEST_F(GameScenario, CreditsGiveEveryLineWithItsModifier) {
  const TempDir& dir = root_.Dir();
  for (const char* d : {"fonts", "languages", "languages/credits", "languages/credits/eng"}) dir.MakeDir(d);
  const std::string fonts = DataRootScope::Fixture("root") + "/fonts/";
  for (const char* name : {"f_Test.fnt", "f_Test.tga", "f_dbg.fnt", "f_dbg.tga"}) {
    FILE* in = std::fopen((fonts + name).c_str(), "rb");
    ASSERT_NE(in, nullptr) << fonts << name;
    std::vector<u8> bytes;
    u8 buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(in);
    dir.Write(std::string("fonts/") + name, bytes);
  }
  const std::string src = std::string(DVK_SOURCE_DIR) + "/tests/data/game/";
  ToolRun r = RunTool("rdbc -o " + dir.At("languages/credits/eng/Credits.bin") + " " + src + "Credits.txt");
  ASSERT_EQ(r.code, 0) << r.out;
  r = RunTool("rdbc -o " + dir.At("languages/credits/Info.bin") + " " + src + "Info.txt");
  ASSERT_EQ(r.code, 0) << r.out;
  GameString::Init();
  scenetest::UseEnglishOnly();

  ASSERT_EQ(Go2Level("LevelB", 0, 0, 0.0f), 1);
  {
    CreditsData credits;
    ASSERT_TRUE(credits.LoadText(nullptr));
    ASSERT_TRUE(credits.LoadInfo(nullptr));
    struct Line {
      const char* text;
      s32 displacement;
      u32 colour;
      const char* font;
    };
    const Line expected[] = {{"Dorvelkin", 8, 0xFF2020E0u, "f_dbg"},
                             {"Programming", -16, 0xFF00C0FFu, "f_Test"},
                             {"Ada Quill", 0, 0xFFFFFFFFu, "f_Test"},
                             {"Bo Tern", 0, 0xFFFFFFFFu, "f_Test"}};
    s32 i = 0;
    for (const char* text = credits.NextLine(true); text; text = credits.NextLine(false), ++i) {
      Frame();
      ASSERT_LT(i, 4);
      SCOPED_TRACE(expected[i].text);
      EXPECT_STREQ(text, expected[i].text);
      const CrdModifier* m = credits.GetLineModifier();
      ASSERT_NE(m, nullptr);
      ASSERT_NE(m->GetFont(), nullptr);
      EXPECT_EQ(m->GetFont(), GetFontList().Find(expected[i].font));
      EXPECT_EQ(m->GetDisplacementX(), expected[i].displacement);
      EXPECT_EQ(m->GetColor(), expected[i].colour);
    }
    EXPECT_EQ(i, 4);
  }
  GameString::Release();
  GameString::Init();
}

}  // namespace
