// Level settings and level loading: the record "LEVEL" read into the level
// data, used levels merged with their own id groups, the music scale, the
// music list, scene file names by platform, backgrounds, names from data that
// would leave their folder, and aborting a load.
#include "engine/scene/LevelData.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/DB.h"
#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/physics/RTerrain.h"
#include "engine/render/ColorResource.h"
#include "engine/render/RScene.h"
#include "engine/render/RTexture.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"

namespace {

// A level behaviour whose data object reads the level's "AI_DATA".
struct LevelAi : BehaviorData {};
const BehaviorTransition kStay[] = {{nullptr, -1.0f, -1}};
// One state with the single transition kStay and the name AI_LEVEL_IDLE, which
// LevelBehaviourAndItsData reads back.
const BehaviorState kLevelAiStates[] = {{nullptr, kStay, 1, "AI_LEVEL_IDLE"}};
// Each call builds a new behaviour with its own LevelAi data object; RegisterAI takes this
// factory, not an instance.
CBehavior* MakeLevelAi() { return new CBehavior(kLevelAiStates, 1, new LevelAi); }

// The abort callback of a test: aborts once the current pool holds actors.
s32 AbortOnceActorsExist() {
  // Answers 1, abort, once a current pool exists and holds at least one actor; with no current
  // pool it never aborts.
  NodePool* pool = NodePool::GetCurrent();
  return pool && pool->GetActorCount() > 0 ? 1 : 0;
}

// Aborts at the n-th poll from the start of the count.
int g_polls = 0;
int g_abortAt = 0;
// The count goes up on every call, so with g_abortAt 2 the first poll answers 0 and the second and
// every later one answer 1; tests reset g_polls to 0 before each use.
s32 AbortAtPoll() { return ++g_polls >= g_abortAt ? 1 : 0; }

// "<name>.tga": a 32-bit picture of w x h pixels.
void WriteTga(const TempDir& dir, const std::string& rel, int w, int h) {
  std::vector<u8> data(18, 0);
  data[2] = 2;
  // Width and height are stored low byte first, so sizes up to 65535 fit.
  data[12] = static_cast<u8>(w);
  data[13] = static_cast<u8>(w >> 8);
  data[14] = static_cast<u8>(h);
  data[15] = static_cast<u8>(h >> 8);
  data[16] = 32;
  data[17] = 8;
  // Pixel data is w x h x 4 bytes of 0x80 after the 18-byte header; 852 x 4, for example, gives 18
  // + 13632 bytes.
  data.resize(18 + static_cast<size_t>(w) * h * 4, 0x80);
  dir.Write(rel, data);
}

std::vector<u8> ReadAll(const std::string& path) {
  // Reads the file in 4096-byte chunks; a file that cannot be opened gives an empty vector and no
  // error.
  std::vector<u8> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    u8 buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  return bytes;
}

class LevelDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts on the PC platform with one screen, with music_ as the music service so the
    // scales a load sets can be seen, in /levels, and with load abort disabled and no callback, so
    // no earlier test's abort state carries over.
    savedMode_ = GetPlatformMode();
    SetPlatform(PLATFORM_PC);
    SetDualScreen(false);
    previousMusic_ = Process_SetMusicService(&music_);
    for (const char* d : {"levels", "levels_data", "background"}) dir_.MakeDir(d);
    RFile::ChangeDir("/levels", false);
    LevelData::EnableLoadAbort(false);
    LevelData::SetLoadAbortCallback(nullptr);
  }
  void TearDown() override {
    // Abort is reset here as well as in SetUp because tests enable it. The members are destroyed
    // after this in reverse order, so root_ (built from dir_.path, hence declared after dir_) goes
    // before the temporary folder.
    LevelData::EnableLoadAbort(false);
    LevelData::SetLoadAbortCallback(nullptr);
    Process_SetMusicService(previousMusic_);
    SetPlatformMode(savedMode_);
  }

  // levels/<name>.bin from a source text (revision 20).
  void Level(const std::string& name, const std::string& text) {
    // Levels live as levels/<name>.bin, which is why Load takes the bare name and a missing level
    // is reported as "<name>.bin".
    dir_.Write("levels/" + name + ".bin", scenetest::Compile(text, 20));
  }
  // levels_data/<scene>/<file> copied from a scene made by scenec.
  void SceneFile(const std::string& scene, const std::string& file) {
    dir_.MakeDir("levels_data/" + scene);
    // Every scene file written here holds the same cube fixture, whatever name or suffix it is
    // given.
    dir_.Write("levels_data/" + scene + "/" + file, ReadAll(DataRootScope::Fixture("scenes") + "/cube.r"));
  }
  // levels_data/<scene>/ from the level fixtures: the green floor scene and
  // the slope terrain; objects/crate.r.
  void MeadowFiles(const std::string& scene) {
    const std::string from = DataRootScope::Fixture("levelroot");
    dir_.MakeDir("levels_data/" + scene);
    dir_.Write("levels_data/" + scene + "/" + scene + ".r", ReadAll(from + "/levels_data/Meadow/Meadow.r"));
    dir_.Write("levels_data/" + scene + "/" + scene + ".rt", ReadAll(from + "/levels_data/Meadow/Meadow.rt"));
    dir_.MakeDir("objects");
    dir_.Write("objects/crate.r", ReadAll(from + "/objects/crate.r"));
  }
  // Actor ids in pool order, from GetFirstActor along GetNextActor.
  std::vector<u32> Ids() {
    std::vector<u32> ids;
    for (Actor* a = pool_.pool.GetFirstActor(); a; a = NodePool::GetNextActor(a)) ids.push_back(a->GetId());
    return ids;
  }

  scenetest::CleanRegistry registry_;
  scenetest::CurrentPool pool_;
  TempDir dir_;
  DataRootScope root_{dir_.path};
  scenetest::ScaleRecorder music_;
  ProcessMusicService* previousMusic_ = nullptr;
  u32 savedMode_ = 0;
};

TEST_F(LevelDataTest, NewLevelDataAndKeyDefaults) {
  // A LevelData that has loaded nothing has fog disabled, white fog, opaque black ambient light, a
  // far fog of 768000 and no scene.
  LevelData fresh;
  const LevelSettings& f = fresh.GetSettings();
  EXPECT_EQ(f.FogEnabled, 0);
  EXPECT_EQ(f.FogColor, 0xFFFFFFFFu);
  EXPECT_EQ(f.AmbColor, 0xFF000000u);
  EXPECT_EQ(f.FogFar, 768000.0f);
  EXPECT_EQ(f.Mus_decibel, 1.0f);
  EXPECT_TRUE(f.SceneName.IsEmpty());
  // With no music list, a random pick (-1) gives the empty name.
  EXPECT_EQ(fresh.GetMusic(-1).GetName()[0], 0);

  // A level without any setting: the key defaults, FogEnabled among them.
  Level("Bare", "[LEVEL]\nint N_Generic = 0\n");
  LevelData level;
  ASSERT_EQ(level.Load("Bare"), 1);
  const LevelSettings& s = level.GetSettings();
  // Loading a level whose record sets nothing brings in the key defaults, which turn fog on,
  // unlike the constructor.
  EXPECT_EQ(s.FogEnabled, 1);
  EXPECT_EQ(s.FogColor, 0xFFFFFFFFu);
  EXPECT_EQ(s.FogBG, 0.5f);
  EXPECT_EQ(s.FogDensity, 0.35f);
  EXPECT_EQ(level.GetLevelName(), Hash("Bare"));
  EXPECT_EQ(level.GetBehavior(), nullptr);
  EXPECT_EQ(level.GetAiData(), nullptr);
  EXPECT_TRUE(music_.scales.empty());  // no key: the scale stays
}

TEST_F(LevelDataTest, EverySettingIsRead) {
  // Every key of the record with its own type; each must land in its setting unchanged, including
  // the negative s8 values.
  Level("Full",
        "[LEVEL]\n"
        "name SceneName = Cube\n"
        "name Background = Sky\n"
        "u8 BackgroundType = 2\n"
        "s32 Music_N = 2\n"
        "name Music_0 = Theme\n"
        "name Music_1 = Chase\n"
        "float Mus_decibel = 0.5\n"
        "color FogColor = 0x11223344\n"
        "distance FogNear = 100\n"
        "distance FogFar = 9000\n"
        "float FogBG = 0.25\n"
        "float FogDensity = 0.75\n"
        "bool FogEnabled = 0\n"
        "color AmbColor = 0x40506070\n"
        "color DriftColor = 0x01020304\n"
        "float Bloom = 0.6\n"
        "s8 Terrain_Brightness = -5\n"
        "s8 Terrain_Contrast = 7\n"
        "s8 Terrain_Saturation = -100\n"
        "s32 Hito = 42\n");
  LevelData level;
  ASSERT_EQ(level.Load("Full"), 1);
  const LevelSettings& s = level.GetSettings();
  EXPECT_EQ(s.SceneName, Hash("Cube"));
  EXPECT_EQ(s.Background, Hash("Sky"));
  EXPECT_EQ(level.GetBackgroundType(), 2);
  ASSERT_EQ(level.GetMusicList().size(), 2u);
  EXPECT_EQ(s.FogColor, 0x11223344u);
  EXPECT_EQ(s.FogNear, 100.0f);
  EXPECT_EQ(s.FogFar, 9000.0f);
  EXPECT_EQ(s.FogBG, 0.25f);
  EXPECT_EQ(s.FogDensity, 0.75f);
  EXPECT_EQ(s.FogEnabled, 0);
  EXPECT_EQ(s.AmbColor, 0x40506070u);
  EXPECT_EQ(s.DriftColor, 0x01020304u);
  EXPECT_FLOAT_EQ(s.Bloom, 0.6f);
  EXPECT_EQ(s.Terrain_Brightness, -5);
  EXPECT_EQ(s.Terrain_Contrast, 7);
  EXPECT_EQ(s.Terrain_Saturation, -100);
  EXPECT_EQ(s.Hito, 42);
  EXPECT_EQ(s.Mus_decibel, 0.5f);
  EXPECT_TRUE(music_.scales.empty());  // above 0 dB: the scale stays
}

TEST_F(LevelDataTest, MusicScaleFromDecibels) {
  // The scale is 10^(dB / 20): -6 gives 10^-0.3 = 0.501187, -20 gives 0.1 and -60 gives 0.001.
  // Zero dB still sets a scale of 1.0, unlike a missing key or a value above zero.
  const struct {
    const char* value;
    f32 scale;
  } cases[] = {{"-6", 0.501187f}, {"0", 1.0f}, {"-20", 0.1f}, {"-60", 0.001f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Cleared for each case, so each load must add exactly one scale.
    music_.scales.clear();
    Level("Loud", std::string("[LEVEL]\nfloat Mus_decibel = ") + c.value + "\n");
    LevelData level;
    ASSERT_EQ(level.Load("Loud"), 1);
    ASSERT_EQ(music_.scales.size(), 1u);
    EXPECT_NEAR(music_.scales[0], c.scale, c.scale * 1e-4f);
  }
}

TEST_F(LevelDataTest, GetMusic) {
  Level("One", "[LEVEL]\ns32 Music_N = 1\nname Music_0 = Theme\n");
  Level("Three", "[LEVEL]\ns32 Music_N = 3\nname Music_0 = A\nname Music_1 = B\nname Music_2 = C\n");
  Level("None", "[LEVEL]\n");
  LevelData one, three, none;
  ASSERT_EQ(one.Load("One"), 1);
  ASSERT_EQ(three.Load("Three"), 1);
  ASSERT_EQ(none.Load("None"), 1);
  const struct {
    const LevelData* level;
    s32 index;
    const char* name;
  } cases[] = {{&one, -1, "Theme"}, {&one, 0, "Theme"}, {&one, 1, ""},   {&one, 1000, ""},
               {&three, 2, "C"},    {&three, 3, ""},    {&none, -1, ""}, {&none, 0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " " + c.name);
    EXPECT_STREQ(c.level->GetMusic(c.index).GetName(), c.name);
  }
  // A random pick is always one of the names.
  for (int i = 0; i < 50; ++i) {
    const std::string picked = three.GetMusic(-1).GetName();
    EXPECT_TRUE(picked == "A" || picked == "B" || picked == "C") << picked;
  }
}

TEST_F(LevelDataTest, SceneAndFogOfTheFirstUsedLevelWithAScene) {
  Level("NoScene", "[LEVEL]\nint N_Generic = 1\ncolor FogColor = 0x0000FF00\n[Generic_0]\nid _id = 1\n");
  Level("WithScene",
        "[LEVEL]\nname SceneName = Lent\ncolor FogColor = 0x00FF0000\ndistance FogFar = 500\n"
        "name Background = Far\nu8 BackgroundType = 1\nfloat FogBG = 0.125\nname bhv = AI_Level\n"
        "int N_Generic = 1\n[Generic_0]\nid _id = 1\n");
  Level("Later", "[LEVEL]\nname SceneName = TooLate\n");
  Level("Borrower",
        "[LEVEL]\ns32 UsedLevel_N = 3\nname UsedLevel_0 = NoScene\nname UsedLevel_1 = WithScene\n"
        "name UsedLevel_2 = Later\n");
  Level("Owner",
        "[LEVEL]\nname SceneName = Mine\ncolor FogColor = 0x000000FF\ns32 UsedLevel_N = 1\n"
        "name UsedLevel_0 = WithScene\nint N_Generic = 1\n[Generic_0]\nid _id = 1\n");
  // No scene of its own and a used level without one: its own fog stays.
  Level("Keeper", "[LEVEL]\ncolor FogColor = 0xFF304860\nbool FogEnabled = 0\ns32 UsedLevel_N = 1\n"
                  "name UsedLevel_0 = NoScene\n");

  // NoScene has no scene and is passed over, WithScene is the first used level with one, so its
  // scene, fog, background and behaviour name are taken; Later's scene comes too late. The two
  // actors are NoScene's and WithScene's generics.
  LevelData borrower;
  ASSERT_EQ(borrower.Load("Borrower"), 1);
  EXPECT_EQ(borrower.GetSettings().SceneName, Hash("Lent"));
  EXPECT_EQ(borrower.GetSettings().FogColor, 0x00FF0000u);
  EXPECT_EQ(borrower.GetSettings().FogFar, 500.0f);
  EXPECT_EQ(borrower.GetSettings().Background, Hash("Far"));
  EXPECT_EQ(borrower.GetBackgroundType(), 1);
  EXPECT_EQ(borrower.GetSettings().FogBG, 0.125f);
  EXPECT_EQ(borrower.GetSettings().bhv, Hash("AI_Level"));
  EXPECT_EQ(pool_.pool.GetActorCount(), 2);

  // Owner has a scene of its own, so it keeps its own fog colour and the default FogFar of 768000
  // rather than WithScene's 500.
  LevelData owner;
  ASSERT_EQ(owner.Load("Owner"), 1);
  EXPECT_EQ(owner.GetSettings().SceneName, Hash("Mine"));
  EXPECT_EQ(owner.GetSettings().FogColor, 0x000000FFu);
  EXPECT_EQ(owner.GetSettings().FogFar, 768000.0f);
  // The actors of the used level came along all the same.
  EXPECT_EQ(pool_.pool.GetActorCount(), 2);

  LevelData keeper;
  ASSERT_EQ(keeper.Load("Keeper"), 1);
  EXPECT_TRUE(keeper.GetSettings().SceneName.IsEmpty());
  EXPECT_EQ(keeper.GetSettings().FogColor, 0xFF304860u);
  EXPECT_EQ(keeper.GetSettings().FogEnabled, 0);
  // Only NoScene's generic is in the pool.
  EXPECT_EQ(pool_.pool.GetActorCount(), 1);
}

TEST_F(LevelDataTest, UsedLevelsAddTheirActorsUnderIdGroupsOfTheirOwn) {
  Level("A", "[LEVEL]\nint N_Generic = 2\n[Generic_0]\nid _id = 1\n[Generic_1]\nid _id = 2\n");
  Level("B", "[LEVEL]\nint N_Generic = 1\n[Generic_0]\nid _id = 1\n");
  Level("Main",
        "[LEVEL]\ns32 UsedLevel_N = 2\nname UsedLevel_0 = A\nname UsedLevel_1 = B\nint N_Generic = 1\n"
        "[Generic_0]\nid _id = 1\n");
  LevelData level;
  ASSERT_EQ(level.Load("Main"), 1);
  // 0x400000 is 1 << 22. The level's own actors keep group 0 and the n-th used level's actors get
  // group n, so A's ids 1 and 2 become g | 1 and g | 2, B's id 1 becomes 2g | 1, and Main's own
  // actor comes first.
  const u32 g = 0x400000;
  EXPECT_EQ(Ids(), (std::vector<u32>{1, g | 1, g | 2, 2 * g | 1}));
  // Both used levels are kept in the list, in record order.
  EXPECT_EQ(level.GetUsedLevels().size(), 2u);

  // Loading again empties the pool first and starts the groups over.
  ASSERT_EQ(level.Load("Main"), 1);
  EXPECT_EQ(Ids(), (std::vector<u32>{1, g | 1, g | 2, 2 * g | 1}));
}

TEST_F(LevelDataTest, AnEmptyOrMissingUsedLevel) {
  Level("A", "[LEVEL]\nint N_Generic = 1\n[Generic_0]\nid _id = 1\n");
  // The empty name ends the merging; a missing one is skipped with a warning.
  Level("Gap", "[LEVEL]\ns32 UsedLevel_N = 3\nname UsedLevel_0 = Missing\nname UsedLevel_1 = A\n"
               "string UsedLevel_2 = \"\"\n");
  Level("Stop", "[LEVEL]\ns32 UsedLevel_N = 2\nstring UsedLevel_0 = \"\"\nname UsedLevel_1 = A\n");
  LogRecorder log;
  LevelData gap;
  // Gap: Missing is warned about and skipped, A is merged with its one actor, and the empty third
  // name ends the list.
  ASSERT_EQ(gap.Load("Gap"), 1);
  EXPECT_EQ(pool_.pool.GetActorCount(), 1);
  EXPECT_TRUE(log.Contains("used level Missing cannot be loaded", 'W'));
  LevelData stop;
  // Stop: the empty first name ends the merging before A is reached, so the pool stays empty.
  ASSERT_EQ(stop.Load("Stop"), 1);
  EXPECT_EQ(pool_.pool.GetActorCount(), 0);
}

TEST_F(LevelDataTest, UsedLevelsBeyondTheLastIdGroupAreRefused) {
  Level("U", "[LEVEL]\nint N_Generic = 1\n[Generic_0]\nid _id = 1\n");
  std::string text = "[LEVEL]\ns32 UsedLevel_N = 65\n";
  for (int i = 0; i < 65; ++i) text += "name UsedLevel_" + std::to_string(i) + " = U\n";
  Level("Crowded", text);
  LogRecorder log;
  LevelData level;
  ASSERT_EQ(level.Load("Crowded"), 1);
  // 63 merged, each in its own group; the 64th and 65th refused.
  const std::vector<u32> ids = Ids();
  ASSERT_EQ(ids.size(), 63u);
  // Used level i, counted from 0, takes group i + 1, so its single actor has id ((i + 1) << 22) |
  // 1; the last group given out is 63.
  for (u32 i = 0; i < 63; ++i) EXPECT_EQ(ids[i], ((i + 1) << 22) | 1) << i;
  int refused = 0;
  for (const LogRecord& r : log.records())
    if (r.severity == 'E' && r.text.find("used level U refused") != std::string::npos) ++refused;
  // Exactly two refusals are logged as errors, one for each used level past the last group.
  EXPECT_EQ(refused, 2);
  EXPECT_EQ(pool_.pool.GetIdGen().Group(), 63u);
}

TEST_F(LevelDataTest, ListCountsBeyondTheRecordAreRefusedAtOnce) {
  const struct {
    const char* key;
    const char* type;
  } cases[] = {{"UsedLevel_N", "int"}, {"Music_N", "s32"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Each key is given a count of 2000000000 while the record holds only one entry, and both list
    // keys are present either way.
    Level("Huge", std::string("[LEVEL]\n") + c.type + " " + c.key + " = 2000000000\nname Music_0 = Theme\n"
                                                                   "name UsedLevel_0 = Nothing\n");
    LogRecorder log;
    LevelData level;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(level.Load("Huge"), 1);
    // The huge count is refused with one error before any loop over it, which the two-second bound
    // checks; neither list gets an entry.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(log.Contains(std::string("Huge: [LEVEL] ") + c.key + ": 2000000000 is more than", 'E'));
    EXPECT_TRUE(level.GetUsedLevels().empty());
    EXPECT_TRUE(level.GetMusicList().empty());
  }
}

TEST_F(LevelDataTest, NamesFromDataStayInTheirFolder) {
  const struct {
    const char* key;
    const char* value;
  } cases[] = {
      {"SceneName", "../Outside"},    {"SceneName", "sub/Scene"},   {"Background", "up\\Down"},
      {"Background", "host:/etc/x"}, {"UsedLevel_0", "../Other"},  {"Music_0", "a/b"},
      {"Music_0", ".."},
  };
  Level("Other", "[LEVEL]\nint N_Generic = 1\n[Generic_0]\nid _id = 1\n");
  // Other.bin is also copied to the data root, so "../Other" would find a file if the name were
  // not refused.
  dir_.Write("Other.bin", ReadAll(dir_.At("levels/Other.bin")));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    const std::string key = c.key;
    std::string text = "[LEVEL]\n";
    if (key == "UsedLevel_0") text += "s32 UsedLevel_N = 1\n";
    if (key == "Music_0") text += "s32 Music_N = 1\n";
    // Each value climbs out with "..", holds a "/" or "\" separator, or has a prefix before ":";
    // it is refused with an error naming the key, and nothing from it is used: no scene,
    // background, used level, actor or music name.
    Level("Sly", text + "string " + key + " = \"" + c.value + "\"\n");
    LogRecorder log;
    LevelData level;
    ASSERT_EQ(level.Load("Sly"), 1);
    EXPECT_TRUE(log.Contains(std::string("Sly: [LEVEL] ") + c.key + ": '", 'E'));
    EXPECT_TRUE(level.GetSettings().SceneName.IsEmpty());
    EXPECT_TRUE(level.GetSettings().Background.IsEmpty());
    EXPECT_TRUE(level.GetUsedLevels().empty());
    EXPECT_EQ(pool_.pool.GetActorCount(), 0);
    EXPECT_STREQ(level.GetMusic(0).GetName(), "");
  }
  // IsLevelFileName rejects names with "/" or ":", accepts dots and underscores, and accepts the
  // empty name.
  EXPECT_FALSE(IsLevelFileName("a/b"));
  EXPECT_FALSE(IsLevelFileName("xhost:y"));
  EXPECT_TRUE(IsLevelFileName("Level.1_b"));
  EXPECT_TRUE(IsLevelFileName(""));
}

TEST_F(LevelDataTest, LevelBehaviourAndItsData) {
  // The level behaviour is found by the hash of its name, so only a level whose bhv is AI_Level
  // gets MakeLevelAi.
  RegisterAI(MakeLevelAi, Hash("AI_Level"), 11);
  Level("Busy", "[LEVEL]\nname bhv = AI_Level\n[AI_DATA]\nint speed = 7\n");
  Level("Unknown", "[LEVEL]\nname bhv = AI_Nobody\n");
  LevelData busy;
  ASSERT_EQ(busy.Load("Busy"), 1);
  ASSERT_NE(busy.GetBehavior(), nullptr);
  EXPECT_STREQ(busy.GetBehavior()->GetStateName(0), "AI_LEVEL_IDLE");
  ASSERT_NE(busy.GetAiData(), nullptr);
  // The [AI_DATA] record of the level is read into the behaviour's data object, where speed reads
  // back as 7.
  EXPECT_EQ((busy.GetAiData()->Get<s32, 9>("speed")), 7);

  LogRecorder log;
  LevelData unknown;
  ASSERT_EQ(unknown.Load("Unknown"), 1);
  EXPECT_EQ(unknown.GetBehavior(), nullptr);
  // An unknown behaviour name leaves no behaviour and logs a warning, but the load still succeeds.
  EXPECT_TRUE(log.Contains("no level behaviour named AI_Nobody", 'W'));
}

TEST_F(LevelDataTest, AMissingLevelEmptiesThePool) {
  Level("A", "[LEVEL]\nint N_Generic = 1\n[Generic_0]\nid _id = 1\n");
  LevelData level;
  ASSERT_EQ(level.Load("A"), 1);
  ASSERT_EQ(pool_.pool.GetActorCount(), 1);
  LogRecorder log;
  // A failed load returns 0 and still empties the pool of the previous level's actor, with exactly
  // one error logged.
  EXPECT_EQ(level.Load("Nowhere"), 0);
  EXPECT_EQ(pool_.pool.GetActorCount(), 0);
  int errors = 0;
  for (const LogRecord& r : log.records()) errors += r.severity == 'E';
  EXPECT_EQ(errors, 1);
  EXPECT_TRUE(log.Contains("Nowhere.bin: level file not found", 'E'));
}

TEST_F(LevelDataTest, AbortDuringTheActors) {
  RegisterAI(MakeLevelAi, Hash("AI_Level"), 11);
  Level("U", "[LEVEL]\nint N_Generic = 1\n[Generic_0]\nid _id = 1\n");
  Level("Long",
        "[LEVEL]\nname bhv = AI_Level\ns32 UsedLevel_N = 1\nname UsedLevel_0 = U\nint N_Generic = 3\n"
        "[Generic_0]\nid _id = 1\n[Generic_1]\nid _id = 2\n[Generic_2]\nid _id = 3\n");
  // The callback is polled during the load and answers 1 once actors exist, so the poll after the
  // level's own three generics are created stops the load.
  LevelData::SetLoadAbortCallback(AbortOnceActorsExist);
  LevelData::EnableLoadAbort(true);
  LevelData level;
  EXPECT_EQ(level.Load("Long"), 0);
  EXPECT_TRUE(LevelData::IsLoadAborted());
  // The level's actors stay; the used level and the behaviour never came.
  EXPECT_EQ(Ids(), (std::vector<u32>{1, 2, 3}));
  EXPECT_EQ(level.GetBehavior(), nullptr);
  // Aborted stays aborted: the next load stops at its first check.
  LevelData next;
  EXPECT_EQ(next.Load("U"), 0);
  EXPECT_EQ(next.LoadScene(""), 0);
  // Enabling again clears it.
  LevelData::EnableLoadAbort(false);
  EXPECT_FALSE(LevelData::IsLoadAborted());
  EXPECT_EQ(next.Load("Long"), 1);
  EXPECT_NE(next.GetBehavior(), nullptr);
  // With the abort cleared, Long loads in full: its own three actors plus U's one.
  EXPECT_EQ(pool_.pool.GetActorCount(), 4);
}

TEST_F(LevelDataTest, SceneFileByPlatform) {
  SceneFile("Cube", "Cube.r");
  Level("L", "[LEVEL]\nname SceneName = Cube\n");
  const struct {
    u32 platform;
    bool withS;
    bool loaded;
  } cases[] = {{PLATFORM_PC, false, true}, {PLATFORM_WII, false, false}, {PLATFORM_WII, true, true},
               {PLATFORM_DS, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.platform) + (c.withS ? " with .s" : ""));
    // Once written, Cube.s stays for the later cases, so PLATFORM_DS is only tried with it.
    if (c.withS) SceneFile("Cube", "Cube.s");
    SetPlatform(c.platform);
    LogRecorder log;
    LevelData level;
    ASSERT_EQ(level.Load("L"), 1);
    const u8 depth = RFile::GetDirLevel();
    EXPECT_EQ(level.LoadScene(""), 1);
    // The folder depth is the same after LoadScene as before, whether the scene loaded or not.
    EXPECT_EQ(RFile::GetDirLevel(), depth);
    EXPECT_EQ(level.GetScene() != nullptr, c.loaded);
    EXPECT_EQ(log.Contains("Cube: Error loading scene", 'E'), !c.loaded);
    EXPECT_TRUE(log.Contains("Terrain not found 'Cube'", 'W'));
    EXPECT_EQ(level.GetPartition(), nullptr);
  }
  // A scene named by the caller replaces SceneName; no scene at all is fine.
  SetPlatform(PLATFORM_PC);
  LevelData level;
  ASSERT_EQ(level.Load("L"), 1);
  // A scene named by the caller is loaded even though it matches SceneName, and FreeScene drops it
  // again.
  EXPECT_EQ(level.LoadScene("Cube"), 1);
  level.FreeScene();
  EXPECT_EQ(level.GetScene(), nullptr);
  Level("Empty", "[LEVEL]\n");
  LevelData empty;
  ASSERT_EQ(empty.Load("Empty"), 1);
  EXPECT_EQ(empty.LoadScene(""), 1);
  EXPECT_EQ(empty.GetScene(), nullptr);
  LogRecorder log;
  // A name that climbs out of the folder is refused with 0 and loads nothing.
  EXPECT_EQ(empty.LoadScene("../Cube"), 0);
  EXPECT_EQ(empty.GetScene(), nullptr);
}

TEST_F(LevelDataTest, ImageBackgroundOnWiiMustBe852Wide) {
  WriteTga(dir_, "background/Narrow.tga", 800, 4);
  WriteTga(dir_, "background/Wide.tga", 852, 4);
  const struct {
    u32 platform;
    const char* name;
    bool error;
  } cases[] = {{PLATFORM_WII, "Narrow", true}, {PLATFORM_WII, "Wide", false}, {PLATFORM_PC, "Narrow", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " on " + GetPlatformName(c.platform));
    SetPlatform(c.platform);
    LogRecorder log;
    LevelData level;
    EXPECT_EQ(level.SetBackground(c.name, LEVEL_BG_IMAGE, 0, 0, 3), 1);
    // Used either way.
    ASSERT_NE(level.GetBackgroundTexture(), nullptr);
    // The last argument changes the texture's flags: 3 gives 0x200 here and 2 gives 0x20 below,
    // where it is also kept as the background option.
    EXPECT_EQ(level.GetBackgroundTexture()->GetFlags(), 0x200u);
    EXPECT_EQ(level.GetSettings().Background, Hash(c.name));
    EXPECT_EQ(log.Contains(std::string(c.name) + ": Background dimension MUST be 852x480. Found: 800x4", 'E'),
              c.error);
  }
  LevelData low;
  EXPECT_EQ(low.SetBackground("Wide", LEVEL_BG_IMAGE, 0, 0, 2), 1);
  EXPECT_EQ(low.GetBackgroundTexture()->GetFlags(), 0x20u);
  EXPECT_EQ(low.GetBackgroundOption(), 2u);
}

TEST_F(LevelDataTest, BackgroundsThatCannotBeHad) {
  WriteTga(dir_, "background/Sky.tga", 16, 16);
  const struct {
    const char* name;
    u8 type;
    s32 result;
    u8 typeAfter;
    const char* message;
  } cases[] = {
      {"Sky", LEVEL_BG_IMAGE, 1, LEVEL_BG_IMAGE, nullptr},
      {"NoSuchScene", LEVEL_BG_SCENE, 0, LEVEL_BG_NONE, "NoSuchScene: background scene cannot be loaded"},
      {"NoImage", LEVEL_BG_IMAGE, 0, LEVEL_BG_NONE, "NoImage: background image cannot be loaded"},
      {"Movie", LEVEL_BG_VIDEO, 0, LEVEL_BG_NONE, "RVideo::Init need a parent window"},
      {"Sky", LEVEL_BG_NONE, 0, LEVEL_BG_NONE, nullptr},
      {"", LEVEL_BG_IMAGE, 0, LEVEL_BG_NONE, nullptr},
      {"../Sky", LEVEL_BG_IMAGE, 0, LEVEL_BG_NONE, "Background: '../Sky'"},
      {"Other", 7, 1, 7, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(c.type));
    LevelData level;
    // A background in place before: every way out removes it.
    ASSERT_EQ(level.SetBackground("Sky", LEVEL_BG_IMAGE, 0, 0, 3), 1);
    const std::string folder = RFile::GetCurrentDir();
    const u8 depth = RFile::GetDirLevel();
    LogRecorder log;
    EXPECT_EQ(level.SetBackground(c.name, c.type, 0, 0, 3), c.result);
    EXPECT_EQ(RFile::GetDirLevel(), depth);
    EXPECT_EQ(RFile::GetCurrentDir(), folder);
    EXPECT_EQ(level.GetBackgroundType(), c.typeAfter);
    EXPECT_EQ(level.GetBackgroundScene(), nullptr);
    EXPECT_EQ(level.GetBackgroundTexture() != nullptr, c.typeAfter == LEVEL_BG_IMAGE);
    EXPECT_EQ(level.GetSettings().Background.IsEmpty(), c.result == 0);
    if (c.message) {
      EXPECT_TRUE(log.Contains(c.message, 'E')) << c.message;
    }
  }
}

TEST_F(LevelDataTest, SceneBackgroundIsSharedAndReleased) {
  dir_.Write("background/BgCube.r", ReadAll(DataRootScope::Fixture("scenes") + "/cube.r"));
  {
    LevelData level;
    // Both level datas get the same RScene for BgCube, so its refCount is 2; once both go out of
    // scope, the scene can no longer be found by name.
    ASSERT_EQ(level.SetBackground("BgCube", LEVEL_BG_SCENE, 0, 0, 3), 1);
    RScene* scene = level.GetBackgroundScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(FindScene(Hash("BgCube")), scene);
    EXPECT_EQ(level.GetBackgroundTexture(), nullptr);
    LevelData other;
    ASSERT_EQ(other.SetBackground("BgCube", LEVEL_BG_SCENE, 0, 0, 3), 1);
    EXPECT_EQ(other.GetBackgroundScene(), scene);
    EXPECT_EQ(scene->refCount, 2);
  }
  EXPECT_EQ(FindScene(Hash("BgCube")), nullptr);
}

TEST_F(LevelDataTest, CurrentTerrainNeverNamesAFreedOne) {
  MeadowFiles("Meadow");
  Level("L", "[LEVEL]\nname SceneName = Meadow\n");
  SetDualScreen(true);
  std::unique_ptr<LevelData> a(new LevelData), b(new LevelData);
  // Each level data is bound to a screen, and GetScreen reports that binding.
  Process_SetLevelData(a.get(), 0);
  Process_SetLevelData(b.get(), 1);
  EXPECT_EQ(a->GetScreen(), 0);
  EXPECT_EQ(b->GetScreen(), 1);
  ASSERT_EQ(a->Load("L"), 1);
  ASSERT_EQ(b->Load("L"), 1);

  ASSERT_EQ(a->LoadScene(""), 1);
  ASSERT_NE(a->GetTerrain(), nullptr);
  EXPECT_EQ(GetCurrentTerrain(), a->GetTerrain());
  ASSERT_EQ(b->LoadScene(""), 1);
  // The current terrain follows the scene loaded last, so after b it is b's.
  EXPECT_EQ(GetCurrentTerrain(), b->GetTerrain());
  // Freeing the other screen's scene leaves the current terrain alone;
  // freeing the current one clears it.
  a->FreeScene();
  EXPECT_EQ(GetCurrentTerrain(), b->GetTerrain());
  b->FreeScene();
  EXPECT_EQ(GetCurrentTerrain(), nullptr);

  // A load that fails or is aborted on one screen leaves no current terrain,
  // and the other screen's terrain lives on.
  ASSERT_EQ(a->LoadScene(""), 1);
  LevelData::SetLoadAbortCallback(AbortAtPoll);
  g_polls = 0;
  g_abortAt = 2;  // after b's terrain was read
  LevelData::EnableLoadAbort(true);
  // Aborting b's scene load at the second poll, after its terrain was read, leaves no current
  // terrain, while a's terrain stays loaded.
  EXPECT_EQ(b->LoadScene(""), 0);
  EXPECT_EQ(GetCurrentTerrain(), nullptr);
  ASSERT_NE(a->GetTerrain(), nullptr);
  EXPECT_TRUE(a->GetTerrain()->IsLoaded());
  LevelData::EnableLoadAbort(false);
  LogRecorder log;
  // A refused scene name also leaves no current terrain.
  EXPECT_EQ(b->LoadScene("../Meadow"), 0);
  EXPECT_EQ(GetCurrentTerrain(), nullptr);

  // Deleting the level data whose terrain is current clears it too.
  ASSERT_EQ(a->LoadScene(""), 1);
  ASSERT_EQ(GetCurrentTerrain(), a->GetTerrain());
  // Screen 0 is unhooked before a is freed, and screen 1 at the end, so the process manager is
  // left pointing at neither level data when the unique_ptrs delete them.
  Process_SetLevelData(nullptr, 0);
  a.reset();
  EXPECT_EQ(GetCurrentTerrain(), nullptr);
  Process_SetLevelData(nullptr, 1);
}

TEST_F(LevelDataTest, AbortAtEachStepOfTheSceneLoad) {
  MeadowFiles("Meadow");
  Level("L", "[LEVEL]\nname SceneName = Meadow\n");
  // Polls: before the scene is freed, after the terrain, after the
  // partition, after the scene; the fifth never comes.
  for (int at = 1; at <= 5; ++at) {
    SCOPED_TRACE("abort at poll " + std::to_string(at));
    LevelData level;
    ASSERT_EQ(level.Load("L"), 1);
    LevelData::SetLoadAbortCallback(AbortAtPoll);
    g_polls = 0;
    g_abortAt = at;
    LevelData::EnableLoadAbort(true);
    const u8 depth = RFile::GetDirLevel();
    const std::string folder = RFile::GetCurrentDir();
    // Aborting at poll n returns 0 for n from 1 to 4: the terrain exists from poll 2 on and the
    // scene from poll 4 on, the current terrain is set only on full success, and the folder and
    // depth are restored every time.
    EXPECT_EQ(level.LoadScene(""), at == 5 ? 1 : 0);
    EXPECT_EQ(RFile::GetDirLevel(), depth);
    EXPECT_EQ(RFile::GetCurrentDir(), folder);
    EXPECT_EQ(GetCurrentTerrain(), at == 5 ? level.GetTerrain() : nullptr);
    EXPECT_EQ(level.GetTerrain() != nullptr, at >= 2);
    EXPECT_EQ(level.GetScene() != nullptr, at >= 4);
    LevelData::EnableLoadAbort(false);
  }
  // Every level data of the loop has been destroyed by now, so none of their terrains is current.
  EXPECT_EQ(GetCurrentTerrain(), nullptr);
}

TEST_F(LevelDataTest, DropToGround) {
  MeadowFiles("Meadow");
  // Three crates: one above the floor at the origin, one above that, one
  // beyond the floor's edge. Each entity holds its own copy of the crate
  // scene, whose roots hang below the entity's node; the level load places
  // those nodes, so a crate's mesh stands where its entity stands.
  Level("Stack",
        "[LEVEL]\nname SceneName = Meadow\nint N_Entity = 3\n"
        "[Entity_0]\nid _id = 1\nname id = crate\n29 Pos = 0 100 0\n"
        "[Entity_1]\nid _id = 2\nname id = crate\n29 Pos = 0 500 0\n"
        "[Entity_2]\nid _id = 3\nname id = crate\n29 Pos = 5000 300 0\n");
  const struct {
    u32 id;
    bool testActors;
    s32 moved;
    f32 y;
  } cases[] = {
      {2, false, 1, 32.0f},   // onto the floor: the crate's box, 32 below its node, on it
      // Onto crate 1, still at y 100: its mesh's top is at 132, not at the
      // origin's 32.
      {2, true, 1, 164.0f},
      {1, false, 1, 32.0f},
      {1, true, 1, 32.0f},    // crate 2's mesh is above it: down to the floor
      {3, false, 0, 300.0f},  // nothing below
      {3, true, 0, 300.0f},
  };
  // The level and scene are loaded anew for each case, so no earlier drop carries over.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + (c.testActors ? " testing actors" : ""));
    LevelData level;
    ASSERT_EQ(level.Load("Stack"), 1);
    ASSERT_EQ(level.LoadScene(""), 1);
    Actor* actor = pool_.pool.FindById(c.id);
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(actor->GetScene(), nullptr);
    // DropToGround returns 1 when it moved the actor, setting its y to the height it landed at,
    // and 0 when nothing was hit, leaving y as it was.
    EXPECT_EQ(level.DropToGround(actor, 0, c.testActors), c.moved);
    EXPECT_EQ(actor->GetTransform().transform.position.y, c.y);
    // A moved actor's world placement is made again at its next update.
    if (c.moved) {
      EXPECT_EQ(actor->GetTransform().flags & PIVOT_WORLD_VALID, 0);
    }
  }
  // Without a level scene nothing is hit.
  LevelData bare;
  Level("Bare", "[LEVEL]\nint N_Entity = 1\n[Entity_0]\nid _id = 1\nname id = crate\n29 Pos = 0 100 0\n");
  ASSERT_EQ(bare.Load("Bare"), 1);
  Actor* crate = pool_.pool.FindById(1);
  ASSERT_NE(crate, nullptr);
  // With no level scene the crate finds nothing below it, and a null actor gives 0 as well.
  EXPECT_EQ(bare.DropToGround(crate, 0, false), 0);
  EXPECT_EQ(bare.DropToGround(nullptr, 0, true), 0);
}

// A host video player that plays the name "Intro" only.
std::vector<std::string> g_videoCalls;
int g_video = 0;
// Every call is recorded; only "Intro" yields a handle (&g_video), and any other name yields null.
void* OpenVideo(const char* name) {
  g_videoCalls.push_back(std::string("Open:") + name);
  return std::string(name) == "Intro" ? &g_video : nullptr;
}
void CloseVideo(void* video) { g_videoCalls.push_back(video == &g_video ? "Close" : "Close:?"); }
const LevelVideoPlayer kPlayer = {OpenVideo, CloseVideo};

TEST_F(LevelDataTest, VideoBackgroundThroughTheHostPlayer) {
  g_videoCalls.clear();
  // SetVideoPlayer returns the player it replaces, which is put back at the end.
  const LevelVideoPlayer* previous = LevelData::SetVideoPlayer(&kPlayer);
  {
    LevelData level;
    ASSERT_EQ(level.SetBackground("Intro", LEVEL_BG_VIDEO, 0, 0, 3), 1);
    EXPECT_EQ(level.GetBackgroundVideo(), &g_video);
    EXPECT_EQ(level.GetBackgroundType(), LEVEL_BG_VIDEO);
    LogRecorder log;
    // Setting Outro first closes Intro, then fails to open Outro, leaving no video.
    EXPECT_EQ(level.SetBackground("Outro", LEVEL_BG_VIDEO, 0, 0, 3), 0);
    EXPECT_TRUE(log.Contains("Outro: background video cannot be played", 'E'));
    EXPECT_EQ(level.GetBackgroundVideo(), nullptr);
    ASSERT_EQ(level.SetBackground("Intro", LEVEL_BG_VIDEO, 0, 0, 3), 1);
  }
  // Replaced and destroyed: each video opened was closed once.
  EXPECT_EQ(g_videoCalls, (std::vector<std::string>{"Open:Intro", "Close", "Open:Outro", "Open:Intro", "Close"}));
  LevelData::SetVideoPlayer(nullptr);
  LogRecorder log;
  LevelData level;
  // Without a host player, a video background fails and logs "RVideo::Init need a parent window".
  EXPECT_EQ(level.SetBackground("Intro", LEVEL_BG_VIDEO, 0, 0, 3), 0);
  EXPECT_TRUE(log.Contains("RVideo::Init need a parent window", 'E'));
  LevelData::SetVideoPlayer(previous);
}

}  // namespace

TEST(LevelDataHelpers, FloatPowers) {
  const struct {
    // Negative bases with whole exponents keep the sign rule (-2^3 = -8, -3^2 = 9), and 0^0 is 1.
    f32 base, exponent, power;
  } cases[] = {{2.0f, 10.0f, 1024.0f}, {4.0f, 0.5f, 2.0f},    {9.0f, -0.5f, 1.0f / 3.0f},
               {-2.0f, 3.0f, -8.0f},   {-3.0f, 2.0f, 9.0f},   {5.0f, 0.0f, 1.0f},
               {0.0f, 0.0f, 1.0f},     {0.0f, 3.0f, 0.0f},    {1.5f, 2.0f, 2.25f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.base) + " ^ " + std::to_string(c.exponent));
    // The tolerance is relative plus 1e-7, so the case with a power of 0 has room too.
    EXPECT_NEAR(LevelData::PowF(c.base, c.exponent), c.power, std::fabs(c.power) * 1e-6f + 1e-7f);
  }
  // A negative base with a fractional exponent gives NaN.
  EXPECT_TRUE(std::isnan(LevelData::PowF(-2.0f, 0.5f)));

  const struct {
    f32 exponent, power;
  } tens[] = {{0.0f, 1.0f}, {1.0f, 10.0f}, {3.0f, 1000.0f}, {-2.0f, 0.01f}, {-0.3f, 0.501187f}, {0.5f, 3.162278f}};
  for (const auto& c : tens) {
    SCOPED_TRACE(c.exponent);
    EXPECT_NEAR(LevelData::Pow10F(c.exponent), c.power, c.power * 1e-5f);
  }
}

TEST(LevelDataHelpers, SelectColorStoresTheListColourOrMinusOne) {
  const s32 entriesBefore = ColorResource::GetList().Count();
  const u16 teal = ColorResource::AddByColor(0x80123456u);
  const u16 black = ColorResource::AddByColor(0x00000001u);
  ASSERT_NE(teal, black);
  u16 freed = ColorResource::AddByColor(0x7F654321u);
  // This id is a colour that was added and then released, so it stands for an id no longer in the
  // list.
  ASSERT_EQ(ColorResource::ReleaseById(freed), 0);  // gone from the list again

  const struct {
    u16 id;
    bool found;
    u32 colour;
  } cases[] = {{teal, true, 0x80123456u},
               {freed, false, 0xFFFFFFFFu},
               {black, true, 0x00000001u},
               {ColorResource::NO_ID, false, 0xFFFFFFFFu},
               {teal, true, 0x80123456u},
               {static_cast<u16>(0xFFFE), false, 0xFFFFFFFFu}};
  // A hit stores the list colour; a freed id, NO_ID or an id never given out all miss and store
  // 0xFFFFFFFF.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(LevelData::SelectColor(c.id), c.found);
    // A miss overwrites what an earlier hit stored.
    EXPECT_EQ(LevelData::GetSelectedColor(), c.colour);
  }
  ColorResource::ReleaseById(teal);
  ColorResource::ReleaseById(black);
  // Releasing both brings the list back to its size before the test, after which teal misses too.
  EXPECT_EQ(ColorResource::GetList().Count(), entriesBefore);
  EXPECT_FALSE(LevelData::SelectColor(teal));
  EXPECT_EQ(LevelData::GetSelectedColor(), 0xFFFFFFFFu);
}

TEST(LevelDataHelpers, SharedSixteenBitValues) {
  const u16 sets[][4] = {{1, 2, 3, 4}, {0xFFFF, 0, 0x8000, 0x7FFF}, {0, 0, 0, 0}};
  for (const auto& set : sets) {
    LevelData::SetShared16(set[0], set[1], set[2], set[3]);
    // Each value in its own place, none left from the previous set.
    u16 got[4] = {0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA};
    LevelData::GetShared16(got);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], set[i]) << i;
  }
}

TEST(LevelDataHelpers, SmallSetters) {
  // Before any setter, the value name is empty and the value and both 16-bit halves are 0.
  LevelData level;
  EXPECT_TRUE(level.GetValueName().IsEmpty());
  EXPECT_EQ(level.GetNamedValue(), 0.0f);
  EXPECT_EQ(level.GetPair16First(), 0);
  EXPECT_EQ(level.GetPair16Second(), 0);

  const struct {
    const char* name;
    f32 value;
    u16 first, second;
  } cases[] = {{"Wind", 0.25f, 7, 9}, {"", -3.5f, 0xFFFF, 0}, {"Rain", 1e6f, 0, 0x8001}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites all four values, including with an empty name and with 0xFFFF and
    // 0x8001 halves.
    level.SetNamedValue(Hash(c.name), c.value);
    level.SetPair16(c.first, c.second);
    EXPECT_STREQ(level.GetValueName().GetName(), c.name);
    EXPECT_EQ(level.GetNamedValue(), c.value);
    EXPECT_EQ(level.GetPair16First(), c.first);
    EXPECT_EQ(level.GetPair16Second(), c.second);
  }
  // The fields belong to one level data.
  LevelData other;
  EXPECT_TRUE(other.GetValueName().IsEmpty());
  EXPECT_EQ(other.GetPair16Second(), 0);
}

TEST(LevelDataHelpers, TemplateFlag200) {
  scenetest::CurrentPool current;
  const struct {
    u16 flag0;
    bool set;
  } cases[] = {{0x200, true}, {0x201, true}, {0xFFFF, true}, {0x1, false}, {0x1FF, false}, {0xFDFF, false}, {0, false}};
  // TemplateHasFlag200 tests bit 0x200 of the template's flag0: 0x201 and 0xFFFF have it, while
  // 0x1FF and 0xFDFF do not.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag0);
    Actor actor(&current.pool);
    NodeEvent* t = new NodeEvent();  // inline: the actor deletes it
    t->flag0 = c.flag0;
    actor.Init(t, nullptr, 0);
    EXPECT_EQ(LevelData::TemplateHasFlag200(&actor), c.set);
  }
  Actor bare(&current.pool);
  // An actor without a template and a null actor both give false.
  EXPECT_FALSE(LevelData::TemplateHasFlag200(&bare));
  EXPECT_FALSE(LevelData::TemplateHasFlag200(nullptr));
}
