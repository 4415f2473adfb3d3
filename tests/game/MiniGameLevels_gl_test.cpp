// The mini-games' levels of the content (build/fixtures/gameroot: the
// levels tools/gamefixtures/genminigames.py writes) entered as the game
// enters them: the room's level loaded by the game object, the room menu's
// action callback asks for the mini-game's level (by the baby's phase where
// the callback chooses), and the game object loads the level asked for into
// the screen slot. The level's process and props then run three seconds of
// frames, a touch held in the middle of the screen for one of them (the
// player holding the activity's tools, whose looks the props take); no error
// or warning line is logged, the process is the one the level names and, where the
// game shows the baby, the baby of the phase stands in the level.
#include "tests/render/GlWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RRandom.h"
#include "engine/device/Touch.h"
#include "engine/physics/RTerrain.h"
#include "engine/render/RScene.h"
#include "engine/scene/Actor.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/Entity.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/REventTable.h"
#include "game/behaviours/MiniGameCommon.h"
#include "game/behaviours/MoveProcesses.h"
#include "game/model/GameMenuTables.h"
#include "game/model/GameState.h"
#include "game/model/Inventory.h"
#include "host/ViewFrame.h"
#include "tests/game/GameAiTestKit.h"
#include "tests/game/GameStateFixture.h"
#include "tests/scene/GameInfoTestKit.h"
#include "tests/support/Recorders.h"

namespace {

// The levels asked for by the callbacks (recorded, not loaded).
std::vector<std::string>& Asked() {
  static std::vector<std::string> levels;
  return levels;
}
void RecordLevel() {
  const uintptr_t p = Process_GetParam(PROCESS_SELECT_CURRENT);
  Asked().push_back(p && p != PROCESS_NO_PARAM ? reinterpret_cast<const char*>(p) : "?");
}
void NoStep() {}

// Action callbacks of the room menus.
enum : s32 { kGo = 0, kBottle = 27, kFeed = 28, kBathFill = 68 };

struct Case {
  const char* level;  // the level the callback asks for
  s32 phase;
  s32 action;
  const char* param;  // the button's parameter
  const char* process;
  bool baby;
  s32 activity = -1;  // the activity whose tools the player has, checked
  s32 food = -1;      // a "Food" category the player has too (a prepared bottle or meal)
  const char* foodName = "";
};

const Case kCases[] = {
    {"Clean_bathroom", 1, kGo, "Clean_bathroom", "MG-Clean Room", false},
    {"Clean_bedroom", 1, kGo, "Clean_bedroom", "MG-Clean Room", false},
    {"Clean_Kitchen", 1, kGo, "Clean_Kitchen", "MG-Clean Room", false},
    {"Clean_romper", 1, kGo, "Clean_romper", "MG-Clean Room", false},
    {"MiniG_ChNappy", 0, kGo, "MiniG_ChNappy", "MG-Change Nappy", true, 0},
    {"MiniG_BathFill0", 0, kBathFill, nullptr, "MG-Bath Fill", true, 1},
    {"MiniG_BathFill", 2, kBathFill, nullptr, "MG-Bath Fill", true, 1},
    {"MiniG_Bottle0", 0, kFeed, "MiniG_Dish", "MG-Feed Biberon", true, 8, 35},
    {"MiniG_Bottle", 1, kFeed, "MiniG_Dish", "MG-Feed Biberon", true, 8, 35},
    {"MiniG_Dish", 2, kFeed, "MiniG_Dish", "MG-Dish", true, 9, 36, "meat"},
    {"MiniG_CkBottle", 1, kBottle, "MiniG_Cook_9_12", "MG-Cook Biberon", false, 6},
    {"MiniG_Cook_9_12", 2, kBottle, "MiniG_Cook_9_12", "MG-Cook Bib9-12", false, 7, -1, "meat"},
    {"MGCwl_Romper", 1, kGo, "MGCwl_Romper", "MG-Crawl Teach", true},
    {"MGCwl_Garden", 1, kGo, "MGCwl_Garden", "MG-Crawl Teach", true},
    {"MGWlk_Romper", 3, kGo, "MGWlk_Romper", "MG-Walk Teach", true},
    {"MGWlk_Garden", 3, kGo, "MGWlk_Garden", "MG-Walk Teach", true},
    {"MGBal_Romper", 2, kGo, "MGBal_Romper", "MG-Balance", true},
    {"MGBal_Garden", 2, kGo, "MGBal_Garden", "MG-Balance", true},
    {"MiniG_Lull", 1, kGo, "MiniG_Lull", "MG-Lull", true},
    {"MiniG_Swing", 2, kGo, "MiniG_Swing", "MG-Swing", true},
};

// The player has every "Wellness" object (the mini-games' tools) and the
// "Food" objects of a category.
void GiveTools(GameState& g, s32 foodCategory) {
  for (s32 id = 0; id < Objects::GetCount(2); ++id)
    if (const GameObject* o = Objects::Get(2, id)) g.GetInventory().AddObj(o, 2, 1);
  for (s32 id = 0; foodCategory >= 0 && id < Objects::GetCount(1); ++id)
    if (const GameObject* o = Objects::Get(1, id))
      if (o->category == foodCategory) g.GetInventory().AddObj(o, 1, 1);
}

const char* TemplateName(const Actor* a) {
  const NodeEvent* t = a ? a->GetTemplate() : nullptr;
  return t && t->HasName() ? t->name.name.c_str() : "";
}

class MiniGameLevelsTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.ok());
    ASSERT_TRUE(window.MakeCurrent());
    view = new ViewFrame(0);
    game.reset(new gamestate_test::GameScope({"-lang", "en"}));
    static const GenericProcessHooks record = {RecordLevel, NoStep, NoStep, nullptr, NoStep};
    savedHooks = Process_SetGenericHooks(&record);
    Asked().clear();
  }
  void TearDown() override {
    if (game) (*game)->UnloadLevel();
    Process_SetGenericHooks(savedHooks);
    Asked().clear();
    RMotion::DisableTilt();
    game.reset();
    delete view;
  }

  GameState& G() { return **game; }

  GlWindow window{64, 64};
  gametest::Screens screens;
  ViewFrame* view = nullptr;
  std::unique_ptr<gamestate_test::GameScope> game;
  const GenericProcessHooks* savedHooks = nullptr;
  gameai::TouchDriver touch;
};

TEST_P(MiniGameLevelsTest, EnteredFromTheRoomRunsWithoutErrors) {
  const Case& c = GetParam();
  G().Baby().SetPhase(c.phase);
  ASSERT_EQ(1, G().OnLevelLoaded("Room_Romper"));
  // The tools in use take their looks (scenes and icons) in the level.
  if (c.activity >= 0) {
    GiveTools(G(), c.food);
    ASSERT_EQ(1, G().CheckActivity(c.activity, c.foodName)) << G().GetShownAdvice();
  }
  LogRecorder log;
  GameMenuActionTable()[c.action](nullptr, c.param);
  ASSERT_EQ(1u, Asked().size());
  ASSERT_EQ(c.level, Asked().back());
  ASSERT_EQ(1, G().OnLevelLoaded(c.level));
  CBehavior* process = Process_GetBehavior(PROCESS_SELECT_CURRENT);
  ASSERT_NE(nullptr, process);
  LevelData* level = Process_GetLevelData(PROCESS_SELECT_CURRENT);
  ASSERT_NE(nullptr, level);
  EXPECT_EQ(c.process, std::string(level->GetSettings().bhv.GetName()));
  NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
  ASSERT_NE(nullptr, pool);
  if (c.baby) {
    Actor* baby = G().GetBabyActor();
    ASSERT_NE(nullptr, baby);
    EXPECT_EQ("baby_" + std::to_string(c.phase), TemplateName(baby));
  }
  for (s32 f = 0; f < 192; ++f) {
    const bool held = f >= 64 && f < 128;
    touch.Frame(0, 0, held);
    RMotion::Update();
    if (process->IsRunning()) process->ElaborateTransitions(Process_GetSlot(PROCESS_SELECT_CURRENT));
    pool->Update();
  }
  // The crawl's hands and the walk's feet hang on the baby the game put in
  // the level.
  const std::string name = c.level;
  if (name.rfind("MGCwl_", 0) == 0 || name.rfind("MGWlk_", 0) == 0) {
    s32 onBaby = 0;
    for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a)) {
      if (a->IsEntity() && a->GetParent() && a->GetParent() == G().GetBabyActor()) ++onBaby;
    }
    EXPECT_EQ(2, onBaby);
  }
  // The bath's thermometer waits, its picture disabled, until the tub is
  // filled (not in these frames).
  if (name.rfind("MiniG_BathFill", 0) == 0) {
    std::string thermometer;
    for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a)) {
      const CBehavior* b = a->GetBehavior();
      const char* state = b ? b->GetStateName(b->GetCurrent()) : nullptr;
      if (state && std::string(state).rfind("AI_MENU_TEMPER_", 0) == 0) thermometer = state;
    }
    EXPECT_EQ("AI_MENU_TEMPER_INIT", thermometer);
  }
  // The sparks' dummy waits hidden under its effect for the game's end.
  std::string dummy;
  for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a)) {
    const CBehavior* b = a->GetBehavior();
    const char* state = b ? b->GetStateName(b->GetCurrent()) : nullptr;
    if (state && std::string(state).rfind("AI_EFFECTDUMMY_", 0) == 0) {
      dummy = state;
      EXPECT_TRUE(a->GetFlags() & ACTOR_HIDDEN);
      EXPECT_TRUE(a->IsActive());
    }
  }
  EXPECT_EQ("AI_EFFECTDUMMY_LOOP", dummy);
  // A piece the props or the process miss is said as a warning (left out)
  // or an error; the content's levels miss none.
  for (const LogRecord& r : log.records()) EXPECT_EQ('I', r.severity) << r.text;
}

// The crawl and the walk played to their end on their levels as the game
// loads them (the level's floor and ground, its camera following the
// baby's carrier): every tap on the limb whose turn it is carries the baby
// forward (-x), and at the end the baby stands over the level's ground (the
// current terrain, at the floor's height below it) and inside the camera's
// 640 x 480 picture, the limb to tap next where the player sees it; nothing
// is missing on the way (the game's baby, which takes the place of the
// level's, carries the level's carrier along).
TEST_F(MiniGameLevelsTest, CrawlAndWalkKeepTheBabyOnTheFloorAndInThePicture) {
  struct Play {
    const char* level;
    s32 phase;
    const char* limbs[2];  // first states of the left and the right limb
    s32 steps;
  };
  const Play plays[] = {{"MGCwl_Romper", 1, {"AI_CRASH_CRAWL_L_Init", "AI_CRASH_CRAWL_R_Init"}, 10},
                        {"MGWlk_Garden", 3, {"AI_CRASH_WALK_L_Init", "AI_CRASH_WALK_R_Init"}, 5}};
  for (const Play& p : plays) {
    SCOPED_TRACE(p.level);
    G().Baby().SetPhase(p.phase);
    ASSERT_EQ(1, G().OnLevelLoaded(p.level));
    CBehavior* process = Process_GetBehavior(PROCESS_SELECT_CURRENT);
    NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
    ASSERT_NE(nullptr, process);
    ASSERT_NE(nullptr, pool);
    const RTerrain* ground = GetCurrentTerrain();
    ASSERT_NE(nullptr, ground);
    Actor* limbs[2] = {nullptr, nullptr};
    for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a))
      if (const CBehavior* b = a->GetBehavior())
        for (s32 k = 0; k < 2; ++k)
          if (b->GetStateName(0) && std::string(b->GetStateName(0)) == p.limbs[k]) limbs[k] = a;
    ASSERT_NE(nullptr, limbs[0]);
    ASSERT_NE(nullptr, limbs[1]);
    auto idle = [process] {
      const AI_Process* data = static_cast<const AI_Process*>(process->GetData());
      if (const AI_CrawlTeach* c = dynamic_cast<const AI_CrawlTeach*>(data)) return c->IsIdle();
      if (const AI_WalkTeach* w = dynamic_cast<const AI_WalkTeach*>(data)) return w->IsIdle();
      return false;
    };
    auto frame = [&](s32 x, s32 y, bool held) {
      touch.Frame(x, y, held);
      RMotion::Update();
      if (process->IsRunning()) process->ElaborateTransitions(Process_GetSlot(PROCESS_SELECT_CURRENT));
      pool->Update();
    };
    LogRecorder log;
    for (s32 f = 0; f < 64; ++f) frame(0, 0, false);
    Actor* baby = G().GetBabyActor();
    ASSERT_NE(nullptr, baby);
    // The game's baby took the place of the level's under its carrier,
    // which the moves carry along and the camera hangs on.
    ASSERT_NE(nullptr, baby->GetParent());
    const f32 start = baby->GetTransform().transform.position.x;
    for (s32 step = 0; step < p.steps; ++step) {
      SCOPED_TRACE(step);
      for (s32 f = 0; f < 256 && !idle(); ++f) frame(0, 0, false);
      ASSERT_TRUE(idle());
      s32 at[2];
      ASSERT_TRUE(minigame::ScreenPosition(limbs[step % 2], at));
      const f32 from = baby->GetTransform().transform.position.x;
      frame(at[0], at[1], true);
      frame(at[0], at[1], false);
      for (s32 f = 0; f < 256 && !idle(); ++f) frame(0, 0, false);
      EXPECT_GT(from - baby->GetTransform().transform.position.x, 30.0f);
    }
    EXPECT_GT(start - baby->GetTransform().transform.position.x, 150.0f);
    baby->GetTransform().UpdateWorld();
    const f32* w = baby->GetTransform().world.t;
    RVector at;
    at.Set(w[0], w[1], w[2]);
    f32 height = 0.0f;
    EXPECT_NE(nullptr, ground->GetHeight(at, &height)) << "no ground under the baby at x " << w[0];
    EXPECT_LT(height, w[1]);
    EXPECT_GT(height, w[1] - 60.0f);
    s32 box[4];
    ASSERT_TRUE(minigame::ScreenBox(baby, box));
    EXPECT_GE(box[0], -320);
    EXPECT_GE(box[1], -240);
    EXPECT_LE(box[2], 320);
    EXPECT_LE(box[3], 240);
    for (const LogRecord& r : log.records()) EXPECT_EQ('I', r.severity) << r.text;
    G().UnloadLevel();
  }
}

// The crawling baby waiting for the hand it wants (no touch, eight seconds,
// short of its rest) stays on all fours: from its first second on it plays
// the crawl's idle (the level's start, where the baby's behaviour plays the
// crawl's default, and each time the idle ends and is played again).
// Another animation would turn the baby's hips upright with the limbs still
// bent: the baby seen from behind with its arms raised.
TEST_F(MiniGameLevelsTest, TheCrawlingBabyWaitingForItsHandStaysOnAllFours) {
  for (s32 phase : {1, 2, 3}) {
    SCOPED_TRACE(phase);
    G().Baby().SetPhase(phase);
    ASSERT_EQ(1, G().OnLevelLoaded("MGCwl_Romper"));
    CBehavior* process = Process_GetBehavior(PROCESS_SELECT_CURRENT);
    NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
    ASSERT_NE(nullptr, process);
    ASSERT_NE(nullptr, pool);
    const AI_CrawlTeach* c = dynamic_cast<const AI_CrawlTeach*>(static_cast<const AI_Process*>(process->GetData()));
    ASSERT_NE(nullptr, c);
    for (s32 f = 0; f < 64 * 8; ++f) {
      touch.Frame(0, 0, false);
      RMotion::Update();
      if (process->IsRunning()) process->ElaborateTransitions(Process_GetSlot(PROCESS_SELECT_CURRENT));
      pool->Update();
      if (f < 64) continue;
      ASSERT_TRUE(c->IsIdle()) << "frame " << f;
      ASSERT_FALSE(c->IsResting()) << "frame " << f;
      Actor* baby = G().GetBabyActor();
      ASSERT_TRUE(baby && baby->IsEntity());
      Entity* e = static_cast<Entity*>(baby);
      const REventTable* playing = e->GetTimeline();
      ASSERT_NE(nullptr, playing);
      const NodeEntity* t = e->GetEntityTemplate();
      ASSERT_NE(nullptr, t);
      bool idle = false;
      for (const char* name : {"anim_49", "anim_50"}) {
        const s32 i = e->GetAnimIndex(name);
        idle = idle || (i >= 0 && playing->name == t->anims[static_cast<size_t>(i)].name);
      }
      ASSERT_TRUE(idle) << "frame " << f << ": the baby plays another animation " << playing->name.GetName();
    }
    G().UnloadLevel();
  }
}

// The balancing baby leans the way it was pushed, as the marker shows it:
// pushed left (the process's LEFT state) it plays the lean to the left of
// the picture ("anim_80"), pushed right the one to the right ("anim_81"),
// while the touch held on that side steadies it. Both sides are seen
// within the fifty seconds (the draws of a fixed seed).
TEST_F(MiniGameLevelsTest, TheBalancingBabyLeansToTheSidePushed) {
  G().Baby().SetPhase(2);
  ASSERT_EQ(1, G().OnLevelLoaded("MGBal_Romper"));
  CBehavior* process = Process_GetBehavior(PROCESS_SELECT_CURRENT);
  NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
  ASSERT_NE(nullptr, process);
  ASSERT_NE(nullptr, pool);
  GetRandom().Seed(7);
  enum : s32 { kLeft = 4, kRight = 5 };
  s32 leaning = 0, seen[2] = {0, 0};
  for (s32 f = 0; f < 64 * 50 && !(seen[0] && seen[1]); ++f) {
    const s32 state = process->GetCurrent();
    const s32 side = state == kLeft ? -1 : state == kRight ? 1 : 0;
    leaning = side ? leaning + 1 : 0;
    touch.Frame(side * 200, -60, side != 0 && leaning > 16);
    RMotion::Update();
    if (process->IsRunning()) process->ElaborateTransitions(Process_GetSlot(PROCESS_SELECT_CURRENT));
    pool->Update();
    if (leaning != 12) continue;
    Actor* baby = G().GetBabyActor();
    ASSERT_TRUE(baby && baby->IsEntity());
    Entity* e = static_cast<Entity*>(baby);
    const s32 want = e->GetAnimIndex(side < 0 ? "anim_80" : "anim_81");
    ASSERT_GE(want, 0);
    ASSERT_NE(nullptr, e->GetTimeline());
    EXPECT_TRUE(e->GetTimeline()->name == e->GetEntityTemplate()->anims[static_cast<size_t>(want)].name)
        << "frame " << f << ", pushed " << (side < 0 ? "left" : "right") << ": plays "
        << e->GetTimeline()->name.GetName();
    ++seen[side < 0 ? 0 : 1];
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  G().UnloadLevel();
}

// The lullaby rocks on the toy placed in the bedroom: the bear rocks the
// baby on its lap (the baby turns about X, the slider's zone swings), the
// cradle's mobile rocks the baby in the cradle (the cradle carries the baby
// to and fro along its depth, the slider's zone runs right and left); the
// toy not placed is not shown. With neither placed (the room menu refuses
// the lullaby then) nothing takes the baby and nothing rocks.
TEST_F(MiniGameLevelsTest, TheLullabyRocksOnTheToyPlaced) {
  struct Play {
    const char* what;
    s32 row;  // the toy placed (-1: none)
    u8 mode;
    const char* carrier;  // the first state of the prop that takes the baby
    const char* slider;   // a state the slider reaches
  };
  const Play plays[] = {
      {"nothing", -1, AI_Lull::kNoMode, nullptr, "AI_LULL_SLIDER_INIT"},
      {"the bear", 1, AI_Lull::kRocker, "AI_OBJECT_INROOM_LULL_INIT", "AI_LULL_SLIDER_ROTATE_LOOP"},
      {"the mobile", 7, AI_Lull::kCradle, "AI_OBJECT_INROOM_LULL_SCOTOLEA_INIT", "AI_LULL_SLIDER_LOOP_LEFT"},
  };
  for (const Play& p : plays) {
    SCOPED_TRACE(p.what);
    game.reset();
    game.reset(new gamestate_test::GameScope({"-lang", "en"}));
    G().Baby().SetPhase(1);
    if (p.row >= 0) {
      const GameObject* toy = Objects::Get(0, p.row);
      ASSERT_NE(nullptr, toy);
      G().GetInventory().AddObj(toy, 0, 1);
      G().GetInventory().SetInvObjInRoom(G().GetInventory().FindEntry(toy));
    }
    ASSERT_EQ(1, G().OnLevelLoaded("MiniG_Lull"));
    CBehavior* process = Process_GetBehavior(PROCESS_SELECT_CURRENT);
    NodePool* pool = Process_GetPool(PROCESS_SELECT_CURRENT);
    ASSERT_NE(nullptr, process);
    ASSERT_NE(nullptr, pool);
    const AI_Lull* lull = dynamic_cast<const AI_Lull*>(static_cast<const AI_Process*>(process->GetData()));
    ASSERT_NE(nullptr, lull);
    LogRecorder log;
    // Five seconds, the touch held on the zone's middle (where the marker
    // starts), the baby's world place and angle followed.
    f32 lowZ = 1e9f, highZ = -1e9f, lowAngle = 1e9f, highAngle = -1e9f;
    bool sliderSeen = false;
    for (s32 f = 0; f < 64 * 5; ++f) {
      touch.Frame(0, 200, true);
      RMotion::Update();
      if (process->IsRunning()) process->ElaborateTransitions(Process_GetSlot(PROCESS_SELECT_CURRENT));
      pool->Update();
      for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a)) {
        const CBehavior* b = a->GetBehavior();
        const char* state = b ? b->GetStateName(b->GetCurrent()) : nullptr;
        if (state && std::string(state) == p.slider) sliderSeen = true;
      }
      if (f < 32) continue;
      Actor* baby = G().GetBabyActor();
      ASSERT_NE(nullptr, baby);
      baby->GetTransform().UpdateWorld();
      const f32* w = baby->GetTransform().world.t;
      lowZ = std::min(lowZ, w[2]);
      highZ = std::max(highZ, w[2]);
      // The baby's up axis leans toward the depth as it turns about X.
      const f32* up = baby->GetTransform().world.m + 3;
      const f32 lean = up[2] / std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
      lowAngle = std::min(lowAngle, lean);
      highAngle = std::max(highAngle, lean);
    }
    EXPECT_EQ(p.mode, lull->GetMode());
    EXPECT_TRUE(sliderSeen) << p.slider;
    // The toys' props: the one placed took the baby (the baby hangs on its
    // node), the others are not shown.
    Actor* baby = G().GetBabyActor();
    ASSERT_NE(nullptr, baby);
    for (Actor* a = pool->GetFirstActor(); a; a = NodePool::GetNextActor(a)) {
      const CBehavior* b = a->GetBehavior();
      const char* first = b ? b->GetStateName(0) : nullptr;
      if (!first || std::string(first).rfind("AI_OBJECT_INROOM_LULL", 0) != 0) continue;
      const bool carrier = p.carrier && std::string(first) == p.carrier;
      EXPECT_EQ(carrier, a->IsActive()) << first;
      EXPECT_EQ(carrier, baby->GetTransform().parent == &a->GetTransform()) << first;
    }
    const f32 travel = highZ - lowZ, swing = highAngle - lowAngle;
    if (p.mode == AI_Lull::kCradle) {
      EXPECT_GT(travel, 20.0f) << "the cradle does not carry the baby to and fro";
    } else {
      EXPECT_LT(travel, 1.0f) << "the baby moves along its depth";
    }
    if (p.mode == AI_Lull::kRocker) {
      EXPECT_GT(swing, 0.05f) << "the bear does not rock the baby";
    } else if (p.mode == AI_Lull::kNoMode) {
      EXPECT_LT(swing, 0.01f) << "the baby rocks on nothing";
    }
    for (const LogRecord& r : log.records()) EXPECT_EQ('I', r.severity) << r.text;
    G().UnloadLevel();
  }
}

INSTANTIATE_TEST_SUITE_P(Content, MiniGameLevelsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.level); });

}  // namespace
