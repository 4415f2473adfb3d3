// The game object's level hook on the rooms of the content (build/fixtures/
// gameroot: "Room_Romper" and "Room_Garden" with a baby of each phase and a
// camera, the baby sets "BabyPhase_0".."_3", the templates "baby_0".."baby_3"
// on the six-mesh baby whose head carries the face's morph targets 0 to 12),
// loaded into a screen slot with the renderer running: the phase's baby is
// shown and the others deleted, the face's morph targets, photo view and
// back, a missing baby set, and the re-hang of what a replaced baby held.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/RFile.h"
#include "engine/render/RMesh.h"
#include "engine/render/RScene.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "game/model/GameState.h"
#include "host/ViewFrame.h"
#include "tests/game/GameStateFixture.h"
#include "tests/scene/GameInfoTestKit.h"
#include "tests/support/Recorders.h"
#include "tests/support/Spawn.h"
#include "tests/support/TempDir.h"

namespace {

const f32 kFrame = 1.0f / 30.0f;

const char* TemplateName(const Actor* a) {
  const NodeEvent* t = a ? a->GetTemplate() : nullptr;
  return t && t->HasName() ? t->name.name.c_str() : "";
}

// The entities of the current pool whose template is one of the babies.
std::vector<Actor*> Babies() {
  std::vector<Actor*> out;
  NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
  for (Actor* a = pool ? pool->GetFirstActor() : nullptr; a; a = NodePool::GetNextActor(a))
    if (a->IsEntity() && std::string(TemplateName(a)).rfind("baby_", 0) == 0) out.push_back(a);
  return out;
}

void SetStat(GameState& g, s32 index, s32 value) {
  g.Baby().Stats().Change(index, value - g.Baby().Stats().Get(index), 0);
}

class GameLevelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(window.MakeCurrent());
    view = new ViewFrame(0);
    game.reset(new gamestate_test::GameScope({"-lang", "en"}));
  }
  void TearDown() override {
    if (game) (*game)->UnloadLevel();
    game.reset();
    delete view;
  }

  GameState& G() { return **game; }

  // Loads a level as the level process does; the baby actor's head mesh.
  RMesh* Load(const char* level) {
    EXPECT_EQ(1, G().OnLevelLoaded(level)) << level;
    Actor* baby = G().GetBabyActor();
    return baby && baby->GetPartCount() > 0 ? static_cast<RMesh*>(baby->GetPart(0)) : nullptr;
  }

  GlWindow window{64, 64};
  gametest::Screens screens;
  ViewFrame* view = nullptr;
  std::unique_ptr<gamestate_test::GameScope> game;
};

}  // namespace

// Each phase's room shows that phase's baby, the baby set's, active and
// dressed; the level's own babies of every phase are gone.
TEST_F(GameLevelsTest, RoomShowsThePhasesBabyAndDeletesTheOthers) {
  struct Case {
    s32 phase;
    const char* level;
    s32 room;
  } const cases[] = {{0, "Room_Romper", ROOM_ROMPER}, {1, "Room_Garden", ROOM_GARDEN},
                     {2, "Room_Romper", ROOM_ROMPER}, {3, "Room_Garden", ROOM_GARDEN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level + std::string(" phase ") + std::to_string(c.phase));
    G().Baby().SetPhase(c.phase);
    ASSERT_EQ(c.phase, G().Baby().GetPhase());
    G().SetActivity(11);
    LogRecorder log;
    RMesh* head = Load(c.level);
    Actor* baby = G().GetBabyActor();
    ASSERT_NE(nullptr, baby);
    EXPECT_EQ("baby_" + std::to_string(c.phase), TemplateName(baby));
    EXPECT_TRUE(baby->IsActive());
    const std::vector<Actor*> babies = Babies();
    ASSERT_EQ(1u, babies.size());
    EXPECT_EQ(baby, babies[0]);
    ASSERT_NE(nullptr, head);  // the body's parts are on the actor
    EXPECT_EQ(13, head->GetTargetCount());
    EXPECT_EQ(c.room, G().GetRawRoom());
    EXPECT_EQ(GameState::kNoActivity, G().GetActivity());
    EXPECT_EQ(ROOM_MODE_FREE, G().GetRoomMode());
    for (const LogRecord& r : log.records()) EXPECT_NE('E', r.severity) << r.text;
  }
}

// Love + Happiness 10, 17 and 4 give the happy and sad faces 0/0, 0.7/0 and
// 0/0.6; the other face targets are held at 0, the mouth within 0..0.7.
// With the expression lock every face target is let go.
TEST_F(GameLevelsTest, FaceTargetsFollowLoveAndHappiness) {
  RMesh* head = Load("Room_Romper");
  ASSERT_NE(nullptr, head);
  // The baby's first animation (its behaviour's start, run as the level
  // enters) carries its own expression at three months: the stat-driven face
  // is asked for here.
  EXPECT_EQ(1, G().GetExpressionLock());
  G().SetExpressionLock(0);
  struct Case {
    s32 love, happiness;
    f32 happy, sad;
  } const cases[] = {{5, 5, 0.0f, 0.0f}, {9, 8, 0.7f, 0.0f}, {2, 2, 0.0f, 0.6f}};
  for (const Case& c : cases) {
    SetStat(G(), BabyStats::kLove, c.love);
    SetStat(G(), BabyStats::kHappiness, c.happiness);
    G().UpdateBabyFace(kFrame);
    const s32 sum = c.love + c.happiness;
    EXPECT_NEAR(c.happy, head->GetTarget(9)->weight, 1e-5f) << sum;
    EXPECT_NEAR(c.sad, head->GetTarget(8)->weight, 1e-5f) << sum;
    for (s32 t : {0, 1, 10, 11, 12, 2, 3}) {
      EXPECT_TRUE(head->GetTarget(t)->flags & MESH_WEIGHT_HELD) << sum << " " << t;
      EXPECT_EQ(0.0f, head->GetTarget(t)->weight) << sum << " " << t;  // growth 0 at three months
    }
    EXPECT_GE(head->GetTarget(7)->weight, 0.0f);
    EXPECT_LE(head->GetTarget(7)->weight, 0.7f);
    EXPECT_EQ(sum, G().Photos().WorkPhoto().expression);
  }
  G().SetExpressionLock(1);
  G().UpdateBabyFace(kFrame);
  for (s32 t : {9, 8, 1, 10, 11, 7, 12, 0}) EXPECT_FALSE(head->GetTarget(t)->flags & MESH_WEIGHT_HELD) << t;
  EXPECT_EQ(0, G().Photos().WorkPhoto().expression);
}

// After a series of blinks the eyelids rest for the pause drawn (3 to 6 s):
// target 6 is not touched until the next series starts.
TEST_F(GameLevelsTest, EyelidsRestBetweenBlinkSeries) {
  RMesh* head = Load("Room_Romper");
  ASSERT_NE(nullptr, head);
  s32 pauses = 0;
  for (s32 frame = 0; frame < 30 * 30 && pauses < 3; ++frame) {
    const u8 before = G().GetBlinkCount();
    G().UpdateBabyFace(kFrame);
    if (before == 0 || G().GetBlinkCount() != 0) continue;
    // A series just ended.
    ++pauses;
    const f32 pause = G().GetBlinkPause();
    EXPECT_GE(pause, 3.0f);
    EXPECT_LE(pause, 6.0f);
    EXPECT_EQ(0.0f, head->GetTarget(6)->weight);  // the eyes open again
    head->SetMorphWeight(6, 0.25f);
    s32 rest = 0;
    while (G().GetBlinkCount() == 0 && rest < 30 * 10) {
      G().UpdateBabyFace(kFrame);
      ++rest;
      if (G().GetBlinkCount() == 0) {
        ASSERT_EQ(0.25f, head->GetTarget(6)->weight) << rest;
      }
    }
    EXPECT_NEAR(pause, rest * kFrame, kFrame + 1e-4f);
    EXPECT_GE(G().GetBlinkCount(), 1);
    EXPECT_LE(G().GetBlinkCount(), 2);
  }
  EXPECT_EQ(3, pauses);
}

// A photo of an eleven-month-old viewed while the baby is three months old
// poses phase 2's baby in room mode 7; the next room without photo view gives
// back the mode of before and the baby of phase 0. (The night is the mode of
// before: the baby's behaviour, which starts as the room enters, keeps it.)
TEST_F(GameLevelsTest, PhotoViewAndBackRestoresTheRoomMode) {
  PhotoBook& book = G().Photos();
  book.CurrentBaby().name = "BABY";
  book.WorkPhoto().month = 11;
  book.WorkPhoto().expression = 17;
  ASSERT_TRUE(book.AddWorkPhoto());
  book.SetMode(false);
  book.OpenCurrentBabyGroup();
  ASSERT_NE(nullptr, book.GetViewedPhoto());
  G().SetRoomMode(ROOM_MODE_NIGHT);

  G().SetPhotoView(1);
  RMesh* head = Load("Room_Romper");
  EXPECT_EQ(ROOM_MODE_PHOTO, G().GetRoomMode());
  EXPECT_EQ(ROOM_MODE_NIGHT, G().GetSavedRoomMode());
  EXPECT_STREQ("baby_2", TemplateName(G().GetBabyActor()));
  ASSERT_NE(nullptr, head);
  G().UpdateBabyFace(kFrame);
  EXPECT_NEAR(0.7f, head->GetTarget(9)->weight, 1e-5f);  // the photo's expression
  // Loading again in photo view keeps the mode saved before the photo.
  Load("Room_Romper");
  EXPECT_EQ(ROOM_MODE_NIGHT, G().GetSavedRoomMode());

  G().SetPhotoView(0);  // the baby behaviour clears it once posed (its PHOTO state)
  Load("Room_Romper");
  EXPECT_EQ(ROOM_MODE_NIGHT, G().GetRoomMode());
  EXPECT_STREQ("baby_0", TemplateName(G().GetBabyActor()));
  EXPECT_EQ(1u, Babies().size());
}

// At eighteen months there is no baby set: the level loads, the missing set
// is logged and there is no baby; the face and the photo skip it. A baby
// without a linked timeline gives its photo time 0, logged.
TEST_F(GameLevelsTest, MissingBabySetAndMissingTimelineAreLogged) {
  {
    LogRecorder log;
    Load("Room_Romper");
    ASSERT_NE(nullptr, G().GetBabyActor());
    G().DoPostShotPhoto();
    EXPECT_TRUE(log.Contains("has no animation", 'E'));
    EXPECT_EQ(0.0f, G().Photos().WorkPhoto().GetAnimTime());
  }
  G().Baby().SetPhase(3);
  G().Baby().AddSeconds(11 * 86400);
  ASSERT_EQ(4, G().Baby().GetPhase());
  LogRecorder log;
  EXPECT_EQ(nullptr, Load("Room_Romper"));
  EXPECT_TRUE(log.Contains("Can't find any baby (enemy) in level 'BabyPhase_4'", 'E'));
  EXPECT_EQ(nullptr, G().GetBabyActor());
  EXPECT_TRUE(Babies().empty());
  G().UpdateBabyFace(kFrame);
  G().DoPostShotPhoto();
  EXPECT_EQ(0, G().ToggleBabyCamera());
}

// A level names in its "AI_DATA" the behaviour its baby takes ("BabyBhv"):
// the naming screen's baby is tickled, a mini-game's keeps its face until the
// mini-game takes it; the baby keeps its phase's template. A name that is no
// entity behaviour, or no name, is one error naming the level, and the baby
// keeps its own behaviour.
TEST_F(GameLevelsTest, ALevelGivesItsBabyABehaviour) {
  namespace fs = std::filesystem;
  TempDir tmp;
  fs::copy(DataRootScope::Fixture("gameroot"), tmp.At("root"), fs::copy_options::recursive);
  std::ifstream in(std::string(DVK_SOURCE_DIR) + "/content/root/levels/Room_Name.txt");
  std::stringstream source;
  source << in.rdbuf();
  const std::string given = "name BabyBhv = \"Baby Tickling\"";
  ASSERT_NE(source.str().find(given), std::string::npos);

  struct Case {
    const char* level;
    const char* line;    // in place of the naming screen's "BabyBhv" line (null: the level as made)
    const char* first;   // the first state of the baby's behaviour then ("": its phase's)
    const char* error;   // the error line, or null
  } const cases[] = {
      {"Room_Name", nullptr, "AI_BABY_TICKLING_INIT", nullptr},
      {"MiniG_Lull", nullptr, "AI_BABY_MORPHING", nullptr},
      {"Room_Romper", nullptr, "", nullptr},
      {"Room_Name", "name BabyBhv = \"Baby Tickle\"", "",
       "Room_Name: \"BabyBhv\" names \"Baby Tickle\", no behaviour of an entity: the baby keeps its own"},
      {"Room_Name", "name BabyBhv = \"ProcessRoom\"", "",
       "Room_Name: \"BabyBhv\" names \"ProcessRoom\", no behaviour of an entity"},
      {"Room_Name", "name BabyBhv = \"\"", "", "Room_Name: \"BabyBhv\" names no behaviour: the baby keeps its own"},
      {"Room_Name", "s32 BabyBhv = 7", "", "Room_Name: \"BabyBhv\" names no behaviour"},
  };
  G().Baby().SetPhase(1);
  const std::string own = "AI_BABY1_INIT";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.level) + " " + (c.line ? c.line : "as made"));
    std::string root = DataRootScope::Fixture("gameroot");
    if (c.line) {
      std::string text = source.str();
      text.replace(text.find(given), given.size(), c.line);
      tmp.WriteText("Room_Name.txt", text);
      Spawned rdbc;
      ASSERT_TRUE(rdbc.Start({std::string(DVK_TOOLS_DIR) + "/rdbc", "-o", tmp.At("root/levels/Room_Name.bin"),
                              tmp.At("Room_Name.txt")},
                             tmp.path, {}, tmp.At("rdbc.out"), tmp.At("rdbc.err")));
      ASSERT_EQ(0, rdbc.Wait(20000));
      root = tmp.At("root");
    }
    G().UnloadLevel();
    game.reset();
    game.reset(new gamestate_test::GameScope({"-lang", "en"}, root.c_str()));
    G().Baby().SetPhase(1);
    LogRecorder log;
    Load(c.level);
    Actor* baby = G().GetBabyActor();
    ASSERT_NE(nullptr, baby);
    EXPECT_EQ("baby_1", std::string(TemplateName(baby)));
    const CBehavior* b = baby->GetBehavior();
    ASSERT_NE(nullptr, b);
    ASSERT_TRUE(b->GetStateCount() && b->GetStateName(0));
    EXPECT_EQ(*c.first ? std::string(c.first) : own, b->GetStateName(0));
    EXPECT_TRUE(b->IsRunning());
    if (c.error) {
      EXPECT_TRUE(log.Contains(c.error, 'E')) << c.error;
      EXPECT_EQ(1, std::count_if(log.records().begin(), log.records().end(),
                                 [](const LogRecord& r) { return r.severity == 'E'; }));
    } else {
      for (const LogRecord& r : log.records()) EXPECT_NE('E', r.severity) << r.text;
    }
  }
}

// A baby replaced by its set's baby hands over what it held: an actor hung on
// its node 0 or its head (node 2) moves to the new baby's node of that
// index; one hung on node 8, which the new baby's seven-node scene lacks, is
// let go where it stands; an actor linked
// to the old baby is linked to the new one, which takes the old one's link
// and its carrier (the parent actor that crawling and walking carry along).
TEST_F(GameLevelsTest, ReplacedBabyHandsOverByNodeIndex) {
  Load("Room_Romper");
  Actor* old = G().GetBabyActor();
  ASSERT_NE(nullptr, old);
  RFile::PushDir(false);
  RFile::ChangeDir("/objects", false);
  old->SetMesh(Hash("baby_rig"));
  RFile::PopDir(false);
  RScene* rig = old->GetScene();
  ASSERT_NE(nullptr, rig);
  ASSERT_EQ(9, rig->nodeCount);
  NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
  Actor* onRoot = pool->CreateDefaultActor(CLASS_GENERIC);
  Actor* onHead = pool->CreateDefaultActor(CLASS_GENERIC);
  Actor* onHand = pool->CreateDefaultActor(CLASS_GENERIC);
  Actor* holder = pool->CreateDefaultActor(CLASS_GENERIC);
  ASSERT_TRUE(onRoot && onHead && onHand && holder);
  onRoot->GetTransform().parent = &rig->nodes[0];
  onHead->GetTransform().parent = &rig->nodes[2];
  onHand->GetTransform().parent = &rig->nodes[8];
  onRoot->SetLinkedActor(old);
  old->SetLinkedActor(holder);
  Actor* carrier = pool->CreateDefaultActor(CLASS_GENERIC);
  ASSERT_NE(nullptr, carrier);
  old->SetParent(carrier);

  G().RefreshBaby(0, old, true);
  Actor* now = G().GetBabyActor();
  ASSERT_NE(nullptr, now);
  ASSERT_NE(old, now);
  EXPECT_STREQ("baby_0", TemplateName(now));
  ASSERT_NE(nullptr, now->GetScene());
  ASSERT_EQ(7, now->GetScene()->nodeCount);
  EXPECT_EQ(&now->GetScene()->nodes[0], onRoot->GetTransform().parent);
  EXPECT_EQ(&now->GetScene()->nodes[2], onHead->GetTransform().parent);
  EXPECT_EQ(nullptr, onHand->GetTransform().parent);
  EXPECT_EQ(now, onRoot->GetLinkedActor());
  EXPECT_EQ(holder, now->GetLinkedActor());
  EXPECT_EQ(carrier, now->GetParent());
  EXPECT_TRUE(now->IsActive());
}

// The toy on the play mat gives its four reactions when it is the object
// under the inventory cursor.
TEST_F(GameLevelsTest, ToyInTheRoomGivesItsFourReactions) {
  Load("Room_Romper");
  NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
  Actor* toy = pool->CreateActorFromTemplate("obj_rattle_play", CLASS_ENTITY);
  ASSERT_NE(nullptr, toy);
  pool->AddActivate(toy);
  G().GetInventory().AddObj(Objects::Get(0, 0), 0, 1);
  Inventory& inv = G().GetInventory();
  const s32 entry = inv.FindEntry(Objects::Get(0, 0));
  inv.FillCategory(0, G().Baby().GetMonth(), ROOM_ROMPER, G().Baby().Body().GetTraits().gender + 1u);
  s32 at = -1;
  for (s32 i = 0; i < inv.GetListedCount(); ++i)
    if (inv.GetListedEntry(i) == entry) at = i;
  ASSERT_GE(at, 0);
  inv.SelectPos(at);
  EXPECT_EQ(toy, G().FindSelectedObjActor());
  const u8 want[4] = {40, 5, 12, 40};
  for (s32 i = 0; i < 4; ++i) EXPECT_EQ(want[i], G().GetObjectReactionAnims()[i]) << i;
  EXPECT_EQ(entry, G().GetActorInvEntry(toy));
}
