// Mini-games played as a player reaches them: in the romper room, the
// mini-game's button (its confirm callback, the activity check, then its
// action callback) asks for the mini-game's level; that level's process and
// props run in the rig (MiniGameTestKit.h) and are played to their end by
// scripted touches (the tilt by a held touch's x); the ending tap asks for
// the room again. Back in the room (the level process unloads the mini-game,
// then the game object enters the room's level): the "Minigames" row's
// stats and time are booked, the activity is 17 again and the tilt is off.
// Success and failure paths of crawl, walk, lull and balance; the clean room
// at dirt 1.0 and at 0.0; the bottle. On the content's own levels (the
// props where the level puts them, the screen's faders run as the host runs
// them where a game waits for its black cover): the crawl, the nappy, the
// bath (and its cold tub's restart), the swing (and leaving it at once),
// the bottle's making, the meal from nine months (and its burnt restart),
// the dish, the clean room at dirt 1.0 and 0.0, the walk, the balance and
// the lullaby; the kitchen's bottle and meal buttons by the baby's age.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Hash.h"
#include "engine/core/RFile.h"
#include "engine/physics/RTerrain.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/View.h"
#include "engine/scene/Fader.h"
#include "engine/scene/ProcessManager.h"
#include "game/behaviours/MiniGameCommon.h"
#include "engine/scene/BehaviorRegistry.h"
#include "game/behaviours/CareProcesses.h"
#include "game/behaviours/FoodProcesses.h"
#include "game/behaviours/MoveProcesses.h"
#include "game/model/GameMenuTables.h"
#include "game/model/GameMenus.h"
#include "game/model/GameText.h"
#include "game/model/Minigames.h"
#include "game/model/Inventory.h"
#include "tests/game/MiniGameTestKit.h"
#include "tests/support/Recorders.h"

namespace {

using minigametest::LevelHead;
using minigametest::MenuSection;
using minigametest::PropSection;
using minigametest::Rig;

constexpr f32 kDt = minigametest::kDt;

// The garden's swing: the toy of object category 2.
const GameObject* SwingToy() {
  for (s32 i = 0; i < Objects::GetCount(0); ++i)
    if (Objects::Get(0, i)->category == 2) return Objects::Get(0, i);
  return nullptr;
}

// Menu callback ids of the room menus' mini-game buttons.
enum : s32 {
  kConfirmCrawl = 2,
  kConfirmDirt = 3,
  kConfirmWalk = 4,
  kConfirmBalance = 5,
  kConfirmLull = 6,
  kConfirmDish = 8
};
enum : s32 { kActionGo = 0, kActionFeed = 28 };

struct Game {
  const char* process;  // the level's behaviour
  s32 confirm;
  const char* level;
  s32 row;  // "Minigames" row booked
  s32 action = kActionGo;
  const char* param = nullptr;  // the button's parameter when not the level
};

const Game kCrawl = {"MG-Crawl Teach", kConfirmCrawl, "MGCwl_Romper", 2};
const Game kWalk = {"MG-Walk Teach", kConfirmWalk, "MGWlk_Romper", 3};
const Game kBalance = {"MG-Balance", kConfirmBalance, "MGBal_Romper", 4};
const Game kLull = {"MG-Lull", kConfirmLull, "MiniG_Lull", 5};
const Game kClean = {"MG-Clean Room", kConfirmDirt, "Clean_romper", 14};
// The feeding button (confirm: the dish check, row 8 below phase 2; action:
// "A_Feed", the bottle's level below phase 2, else its parameter).
const Game kFeed = {"MG-Feed Biberon", kConfirmDish, "MiniG_Bottle", 8, kActionFeed, "MiniG_Dish"};

void TapActor(Rig& rig, Actor* a) {
  s32 at[2];
  Rig::On(a, at);
  rig.Tap(at[0], at[1]);
}

// The level's actor whose behaviour's first state has that name (the n-th
// of them).
Actor* ByState(Rig& rig, const char* first, s32 n = 0) {
  for (Actor* a = rig.Pool().GetFirstActor(); a; a = NodePool::GetNextActor(a))
    if (CBehavior* b = a->GetBehavior())
      if (b->GetStateName(0) && std::string(b->GetStateName(0)) == first && n-- == 0) return a;
  return nullptr;
}

// The room's button: confirm, then action. True when the mini-game's level
// was asked for.
bool PressButton(Rig& rig, const Game& game) {
  if (game.confirm >= 0) {
    const MenuConfirmCallback confirm = GameMenuConfirmTable()[game.confirm];
    if (!confirm || !confirm(nullptr)) return false;
  }
  const size_t before = rig.Levels().size();
  GameMenuActionTable()[game.action](nullptr, game.param ? game.param : game.level);
  return rig.Levels().size() == before + 1 && rig.Levels().back() == game.level;
}

// The level process's switch done: the slot runs the new level, unfaded.
void SwitchDone() {
  Process_GetSlot(0)->Init(0);
  Process_InitFader(0);
  Process_GetFader(0)->SetAlpha(0);
}

// The mini-game's level: its props (source text) and its process by the
// level's behaviour name, the baby actor 1 when there is one.
template <class P>
P* EnterLevel(Rig& rig, const Game& game, const std::string& level) {
  SwitchDone();
  EXPECT_TRUE(rig.Load(level));
  CBehavior* process = GetAI(Hash(game.process), 11);
  EXPECT_NE(nullptr, process) << game.process;
  if (!process) return nullptr;
  P* p = rig.Start<P>(process);
  if (Actor* baby = rig.ById(1)) rig.G().SetBabyActor(baby);
  return p;
}

// After the ending tap: the room was asked for; the level process unloads
// the mini-game (its process goes) and the game object enters the room.
// The clean room books its row's time but no stats (stats false); a tool
// the game used adds its own stats within the row's limits.
void BackInRoom(Rig& rig, const Game& game, bool success, const BabyStats& before, bool stats = true,
                const GameObject* tool = nullptr) {
  ASSERT_FALSE(rig.Levels().empty());
  const s32 room = rig.G().GetRoom();
  EXPECT_EQ(rig.G().GetRoomLevelName(), rig.Levels().back());
  const MiniGame* row = Minigames::Get(game.row);
  ASSERT_NE(nullptr, row);
  EXPECT_EQ(static_cast<u32>(success ? row->successTime : row->failedTime), rig.G().GetPendingTime());
  BabyStats expected = before;
  if (success && stats)
    for (s32 i = 0; i < BabyStats::kCount; ++i) expected.Change(i, row->var[i], row->limit[i]);
  if (success && tool)
    for (s32 i = 0; i < BabyStats::kCount; ++i) expected.Change(i, tool->var[i], row->limit[i]);
  for (s32 i = 0; i < BabyStats::kCount; ++i) EXPECT_EQ(expected.Get(i), rig.G().Baby().Stats().Get(i)) << "stat " << i;
  if (CBehavior* b = rig.Process()) {
    Process_SetBehavior(nullptr, PROCESS_SELECT_CURRENT);
    delete b;
  }
  EXPECT_FALSE(RMotion::IsTiltEnabled());
  rig.G().SetBabyActor(nullptr);
  rig.Pool().Clear();
  // The room's level in a pool of the game object's own (the rig's pool
  // stands aside meanwhile).
  SwitchDone();
  Process_SetPool(nullptr, PROCESS_SELECT_CURRENT);
  Process_SetLevelData(nullptr, PROCESS_SELECT_CURRENT);
  EXPECT_NE(0, rig.G().OnLevelLoaded(rig.Levels().back().c_str()));
  EXPECT_EQ(GameState::kNoActivity, rig.G().GetActivity());
  EXPECT_EQ(room, rig.G().GetRoom());
  rig.G().SetBabyActor(nullptr);
  rig.G().UnloadLevel();
  Process_SetPool(&rig.Pool(), PROCESS_SELECT_CURRENT);
  NodePool::SetCurrent(&rig.Pool());
}

// The baby (actor 1) with its two limbs.
std::string Limbs(const char* left, const char* right, const std::string& more = "", s32 menus = 0) {
  return LevelHead(3, menus) + PropSection(0, 1, nullptr, 0, -150, 400, 0, "baby") +
         PropSection(1, 2, left, -100, 0, 400, 1) + PropSection(2, 3, right, 100, 0, 400, 1) + more;
}

// The baby at the end of a crawl or a walk on the content's level: on the
// level's ground (its terrain reaches under the baby, at the floor's height
// below it) and in the picture of the level's camera (the baby's screen box
// inside the 640 x 480 screen).
void ExpectOnTheFloorAndInView(Actor* baby, const char* level) {
  RTerrain ground;
  const std::string folder = std::string("/levels_data/") + level;
  RFile::PushDir(false);
  RFile::ChangeDir(folder.c_str(), false);
  const int loaded = ground.Load((std::string(level) + ".rt").c_str(), 0, 0, 0);
  RFile::PopDir(false);
  ASSERT_EQ(1, loaded) << level;
  baby->GetTransform().UpdateWorld();
  RVector at;
  at.Set(baby->GetTransform().world.t[0], baby->GetTransform().world.t[1], baby->GetTransform().world.t[2]);
  f32 height = 0.0f;
  EXPECT_NE(nullptr, ground.GetHeight(at, &height)) << "no floor under the baby at x " << at.x;
  EXPECT_LT(height, at.y);
  EXPECT_GT(height, at.y - 60.0f);
  s32 box[4];
  ASSERT_TRUE(minigame::ScreenBox(baby, box));
  EXPECT_GE(box[0], -320);
  EXPECT_GE(box[1], -240);
  EXPECT_LE(box[2], 320);
  EXPECT_LE(box[3], 240);
}

}  // namespace

// Crawling: ten hand taps in turn succeed; three rests fail.
TEST(MiniGameScenario, CrawlFromTheRoomMenu) {
  for (bool success : {true, false}) {
    SCOPED_TRACE(success);
    Rig rig;
    rig.G().Baby().SetPhase(1);  // crawling is taught at phase 1
    ASSERT_TRUE(PressButton(rig, kCrawl));
    EXPECT_EQ(kCrawl.row, rig.G().GetActivity());
    const BabyStats before = rig.G().Baby().Stats();
    AI_CrawlTeach* c = EnterLevel<AI_CrawlTeach>(rig, kCrawl, Limbs("Crawl-Left Hand", "Crawl-Right Hand"));
    ASSERT_NE(nullptr, c);
    rig.Idle(2, kDt);
    if (success) {
      for (s32 move = 1; move <= 10; ++move) {
        TapActor(rig, rig.ById(move % 2 ? 2 : 3));
        rig.Idle();
      }
    } else {
      // Three rests: the first after a longer wait for the first move.
      for (s32 f = 0; f < 64 * 40 && !c->IsEnded(); ++f) rig.Idle();
    }
    rig.Idle();
    ASSERT_TRUE(c->IsEnded());
    rig.Tap(0, 0);
    BackInRoom(rig, kCrawl, success, before);
  }
}

// Crawling on the content's own level ("MGCwl_Romper": the babies of the
// phases and the hands, which take the game's baby): ten hand taps in turn
// succeed; each carries the baby forward (towards -x) by a real distance
// while its crawl animation plays, the hands staying on it where a tap
// finds them; at the end the baby is still on the level's floor and in the
// picture of its camera, which followed; nothing is missing or wrong on the
// way.
TEST(MiniGameScenario, CrawlOnTheContentLevel) {
  Rig rig;
  rig.G().Baby().SetPhase(1);
  ASSERT_TRUE(PressButton(rig, kCrawl));
  const BabyStats before = rig.G().Baby().Stats();
  LogRecorder log;
  SwitchDone();
  ASSERT_TRUE(rig.LoadContent(kCrawl.level));
  CBehavior* process = GetAI(Hash(kCrawl.process), 11);
  ASSERT_NE(nullptr, process);
  AI_CrawlTeach* c = rig.Start<AI_CrawlTeach>(process);
  // The level's baby of phase 1 (by its template), shown as the game shows
  // it on a load (the other phases' babies, which would take the taps as a
  // room's baby does, put away), and the hands, which the level leaves to
  // hang on the game's baby.
  Actor* baby = rig.G().ShowBabyOfPhase(1);
  ASSERT_NE(nullptr, baby);
  rig.G().SetBabyActor(baby);
  Actor* hands[2] = {ByState(rig, "AI_CRASH_CRAWL_L_Init"), ByState(rig, "AI_CRASH_CRAWL_R_Init")};
  ASSERT_NE(nullptr, hands[0]);
  ASSERT_NE(nullptr, hands[1]);
  rig.Idle(2, kDt);
  for (s32 f = 0; f < 64 * 3 && !c->IsIdle(); ++f) rig.Idle();
  const f32 start = baby->GetTransform().transform.position.x;
  for (s32 move = 1; move <= 10; ++move) {
    SCOPED_TRACE(move);
    // Each move once the baby is idle again on its hands; the step's
    // animation plays for a while before the baby is idle again, moving it.
    ASSERT_TRUE(c->IsIdle());
    const f32 from = baby->GetTransform().transform.position.x;
    TapActor(rig, hands[move % 2 ? 0 : 1]);
    s32 frames = 1;
    for (; frames < 64 * 3 && !c->IsIdle(); ++frames) rig.Idle();
    const f32 moved = from - baby->GetTransform().transform.position.x;
    EXPECT_GT(frames, 16);
    EXPECT_GT(moved, 60.0f);
  }
  EXPECT_GT(start - baby->GetTransform().transform.position.x, 600.0f);
  rig.Idle();
  ASSERT_TRUE(c->IsEnded());
  ExpectOnTheFloorAndInView(baby, kCrawl.level);
  EXPECT_EQ(baby, hands[0]->GetParent());
  EXPECT_EQ(baby, hands[1]->GetParent());
  // The level's node the baby would carry along as it crawls forward.
  EXPECT_NE(nullptr, baby->GetParent());
  rig.Tap(0, 0);
  for (const LogRecord& r : log.records()) EXPECT_EQ('I', r.severity) << r.text;
  BackInRoom(rig, kCrawl, true, before);
}

// Walking: five foot taps in turn succeed; a wobble without the rub falls.
TEST(MiniGameScenario, WalkFromTheRoomMenu) {
  for (bool success : {true, false}) {
    SCOPED_TRACE(success);
    Rig rig;
    rig.G().Baby().SetPhase(3);  // walking at phase 3
    ASSERT_TRUE(PressButton(rig, kWalk));
    const BabyStats before = rig.G().Baby().Stats();
    AI_WalkTeach* w = EnterLevel<AI_WalkTeach>(
        rig, kWalk,
        Limbs("Walk-Left Foot", "Walk-Right Foot", MenuSection(0, 20, "MG-Walk-Rub Bar", 250, 0, -1), 1));
    ASSERT_NE(nullptr, w);
    rig.Idle(3, kDt);
    if (success) {
      for (s32 step = 1; step <= 5; ++step) {
        TapActor(rig, rig.ById(step % 2 ? 2 : 3));
        rig.Idle();
      }
      rig.Idle();
      EXPECT_TRUE(w->IsSuccess());
      rig.Tap(0, 0);
    } else {
      rig.Idle(256 + 200, kDt);  // four seconds still, then the wobble unsteadied
      EXPECT_FALSE(w->IsSuccess());
      rig.Idle(7 * 64 + 40, kDt);
      rig.Tap(0, 0);
    }
    EXPECT_FALSE(rig.Process()->IsRunning());
    BackInRoom(rig, kWalk, success, before);
  }
}

// Balancing: the player holds the touch to the side against each push
// (the rub bar's knob follows the tilt) for 50 s; without a touch the baby
// falls.
TEST(MiniGameScenario, BalanceFromTheRoomMenu) {
  for (bool success : {true, false}) {
    SCOPED_TRACE(success);
    Rig rig;
    rig.G().Baby().SetPhase(2);  // balancing at phase 2
    ASSERT_TRUE(PressButton(rig, kBalance));
    const BabyStats before = rig.G().Baby().Stats();
    AI_Balance* b = EnterLevel<AI_Balance>(
        rig, kBalance,
        LevelHead(0, 2) + MenuSection(0, 40, nullptr, 320, 100, -1) + MenuSection(1, 41, "MG-Balance-Rub Bar", 0, 0, -1, 40));
    ASSERT_NE(nullptr, b);
    s32 frames = 0;
    while (rig.State() < 6 && frames < 64 * 70) {
      // Against a push to the left (1) the knob is held left, and right
      // against a push to the right.
      const u8 push = b->GetPushSide();
      if (success && push != 0)
        rig.Frame(push == 1 ? -200 : 200, -150, true);
      else
        rig.Idle();
      ++frames;
    }
    rig.Idle(40, kDt);
    EXPECT_EQ(success ? 7 : 9, rig.State());
    rig.Tap(0, 0);
    EXPECT_FALSE(rig.Process()->IsRunning());
    BackInRoom(rig, kBalance, success, before);
  }
}

// Lulling: with the marker never on the rocking zone the error time passes
// 4 s: the baby cries (failed). The rocking object is the bear, placed in
// the room.
TEST(MiniGameScenario, LullFailsFromTheRoomMenu) {
  Rig rig;
  const GameObject* bear = Objects::Get(0, 1);
  rig.G().GetInventory().AddObj(bear, 0, 1);
  rig.G().GetInventory().SetInvObjInRoom(rig.G().GetInventory().FindEntry(bear));
  ASSERT_TRUE(PressButton(rig, kLull));
  const BabyStats before = rig.G().Baby().Stats();
  std::string level = LevelHead(3, 6) + PropSection(0, 1, nullptr, 0, -150, 400, 0, "baby") +
                      PropSection(1, 5, nullptr, 50, 20, 400) +
                      PropSection(2, 6, "Lull-ObjectInRoom", 50, 20, 400, 5) + MenuSection(0, 30, nullptr, 0, 240, -1);
  for (s32 i = 1; i <= 4; ++i) level += MenuSection(i, 30 + i, nullptr, 0, 0, -1, 29 + i);
  level += MenuSection(5, 35, "MG-Lull-Slider", 0, 0, -1, 34) + "[AI_DATA_6]\nlink Toys = Toys 1\n";
  AI_Lull* l = EnterLevel<AI_Lull>(rig, kLull, level);
  ASSERT_NE(nullptr, l);
  for (s32 f = 0; f < 64 * 8 && l->GetProgress(0) == 0.0f; ++f) rig.Idle();
  EXPECT_EQ(-1.0f, l->GetProgress(0));
  rig.Idle(2, kDt);
  EXPECT_EQ(46, rig.G().GetShownAdvice());
  rig.Tap(0, 0);
  BackInRoom(rig, kLull, false, before);
}

// The clean room: entered at dirt 1.0 from its button, scrubbed clean and
// finished (row 14: its time only). At dirt 0.0 the button says there is
// nothing to clean (advice 88); a room entered at 0.0 all the same still
// finishes.
TEST(MiniGameScenario, CleanRoomAtFullDirtAndAtNone) {
  for (f32 dirt : {1.0f, 0.0f}) {
    SCOPED_TRACE(dirt);
    Rig rig;
    rig.G().SetRoomDirt(rig.G().GetRoom(), dirt);
    if (dirt > 0.0f) {
      ASSERT_TRUE(PressButton(rig, kClean));
    } else {
      EXPECT_FALSE(PressButton(rig, kClean));
      EXPECT_EQ(88, rig.G().GetShownAdvice());
      minigametest::Entered().push_back(kClean.level);
    }
    const BabyStats before = rig.G().Baby().Stats();
    AI_CleanRoom* c = EnterLevel<AI_CleanRoom>(
        rig, kClean,
        LevelHead(2, 2) + MenuSection(0, 1, nullptr, 250, 200, 0) + MenuSection(1, 2, "MG-Clean-Tool Sidebar", 0, 0, 0, 1) +
            PropSection(0, 3, "Clean Room-Dirt", 0, 0, 400, 2) + PropSection(1, 4, "Clean Room-Dirt", 0, 0, 400, 2));
    ASSERT_NE(nullptr, c);
    rig.G().SetBabyActor(nullptr);
    rig.Idle(3, kDt);
    s32 at[2];
    Rig::On(rig.ById(3), at);
    for (s32 n = 0; n < 60 && !c->IsFinished(); ++n) minigametest::Scrub(rig, at, 1);
    rig.Idle(2, kDt);
    ASSERT_TRUE(c->IsFinished());
    rig.Tap(0, -200);
    EXPECT_EQ(0.0f, rig.G().GetRoomDirt(rig.G().GetRoom()));
    BackInRoom(rig, kClean, true, before, false);
  }
}

// Feeding at six months: the bottle dragged from its offer to the baby's
// mouth fifteen times, two seconds of drinking each, empties it; a tap ends.
TEST(MiniGameScenario, BottleFromTheRoomMenu) {
  Rig rig;
  rig.G().Baby().SetPhase(1);
  // A bottle made ready (the "Food" row 4, category 35): the feeding's tool.
  const GameObject* ready = Objects::Get(1, 4);
  rig.G().GetInventory().AddObj(ready, 1, 1);
  ASSERT_TRUE(PressButton(rig, kFeed)) << rig.G().GetShownAdvice();
  EXPECT_EQ(kFeed.row, rig.G().GetActivity());
  const BabyStats before = rig.G().Baby().Stats();
  // Baby 1, placeholder 2, the bottle at the mouth 3 <- icon 4 <- bottle 5.
  AI_FeedBiberon* f = EnterLevel<AI_FeedBiberon>(
      rig, kFeed,
      LevelHead(4, 1) + PropSection(0, 1, nullptr, 0, -150, 400, 0, "baby") +
          PropSection(1, 2, "Feed-Bottle-Biberon PlaceHolder", 0, 100, 400) + PropSection(2, 3, nullptr, 200, 0, 400) +
          MenuSection(0, 4, nullptr, 0, 0, -1, 3) + PropSection(3, 5, "Feed-Bottle-Biberon", -200, 0, 400, 4));
  ASSERT_NE(nullptr, f);
  EXPECT_TRUE(RMotion::IsTiltEnabled());
  rig.Idle(2, kDt);
  Actor* bottle = rig.ById(5);
  s32 sips = 0;
  for (s32 tries = 0; tries < 40 && !f->IsEmpty(); ++tries) {
    ASSERT_EQ(1, Rig::StateOf(bottle));
    s32 at[2], mouth[2];
    Rig::On(bottle, at);
    Rig::On(rig.ById(3), mouth);
    rig.Frame(at[0], at[1], true);
    rig.Frame(mouth[0], mouth[1], true);
    ASSERT_TRUE(f->IsDrinking());
    ++sips;
    for (s32 n = 0; n < 200 && f->IsDrinking(); ++n) rig.Idle();
    rig.Idle(3, kDt);
  }
  EXPECT_EQ(15, sips);
  EXPECT_TRUE(f->IsEmpty());
  rig.Tap(0, 0);
  BackInRoom(rig, kFeed, true, before, true, ready);
}

// The kitchen's menu (the content's "Menu_Kitchen") shows the bottle and
// both meal buttons at every age: a player holding every tool makes the
// bottle up to nine months (phases 0 and 1) and cooks the meals from then
// on; the button of the other age is refused with advice 79 (not the age
// for it) and no level is asked for.
TEST(MiniGameScenario, KitchenBottleAndMealButtonsByAge) {
  struct Button {
    const char* key;  // the button's text
    bool young;       // for phases 0 and 1, else for 2 and 3
    const char* level;
  } const buttons[] = {{"MG_BOTTLE", true, "MiniG_CkBottle"},
                       {"MG_MEAL_MEAT", false, "MiniG_Cook_9_12"},
                       {"MG_MEAL_FISH", false, "MiniG_Cook_9_12"}};
  for (s32 phase = 0; phase <= 3; ++phase)
    for (const Button& b : buttons) {
      SCOPED_TRACE(std::to_string(phase) + " " + b.key);
      Rig rig;
      for (s32 id = 0; id < Objects::GetCount(2); ++id)
        if (const GameObject* o = Objects::Get(2, id)) rig.G().GetInventory().AddObj(o, 2, 1);
      rig.G().Baby().SetPhase(phase);
      // Hungry, dirty, loved, happy and well: the entry tests let it in.
      const s32 stats[BabyStats::kCount] = {0, 10, 10, 10, 0, 10};
      for (s32 i = 0; i < BabyStats::kCount; ++i)
        rig.G().Baby().Stats().Change(i, stats[i] - rig.G().Baby().Stats().Get(i), 0);
      ASSERT_TRUE(rig.LoadContent("Menu_Kitchen"));
      Menu* button = nullptr;
      for (Actor* a = rig.Pool().GetFirstActor(); a && !button; a = NodePool::GetNextActor(a))
        if (Menu* m = Menu_Cast(a))
          if (m->GetMenuTemplate() && m->GetMenuTemplate()->GetText() &&
              std::string(m->GetMenuTemplate()->GetText()) == b.key)
            button = m;
      ASSERT_NE(nullptr, button);
      const bool forAge = b.young == (phase < 2);
      ASSERT_EQ(forAge ? 1 : 0, button->Confirm()) << "advice " << rig.G().GetShownAdvice();
      if (!forAge) {
        EXPECT_EQ(79, rig.G().GetShownAdvice());
        EXPECT_TRUE(rig.Levels().empty());
        continue;
      }
      NodeMenu* t = button->GetMenuTemplate();
      ASSERT_NE(nullptr, t->GetActionCallback(false));
      t->GetActionCallback(false)(button, t->GetActionParams());
      ASSERT_EQ(1u, rig.Levels().size());
      EXPECT_EQ(b.level, rig.Levels().back());
    }
}

// ---------------------------------------------------------------------------
// The mini-games on the content's own levels, played as a player plays
// them: every prop taken where the level puts it.

namespace {

// The mini-game's level of the content as the game enters it: the slot runs
// it by name (a restart asks for it again), its process starts, and in a
// level that shows the baby the baby of the game's phase is shown and is
// the game's baby.
template <class P>
P* EnterContent(Rig& rig, const Game& game, const char* level) {
  SwitchDone();
  rig.NameLevel(level);
  EXPECT_TRUE(rig.LoadContent(level)) << level;
  CBehavior* process = GetAI(Hash(game.process), 11);
  EXPECT_NE(nullptr, process) << game.process;
  if (!process) return nullptr;
  P* p = rig.Start<P>(process);
  if (GameState::IsBabyLevel(level)) {
    Actor* baby = rig.G().ShowBabyOfPhase(rig.G().Baby().GetPhase());
    EXPECT_NE(nullptr, baby) << level;
    rig.G().SetBabyActor(baby);
  }
  return p;
}

// The level's menu whose template runs the action callback.
Menu* MenuOfAction(Rig& rig, s32 action) {
  for (Actor* a = rig.Pool().GetFirstActor(); a; a = NodePool::GetNextActor(a))
    if (Menu* m = Menu_Cast(a))
      if (m->GetMenuTemplate() && m->GetMenuTemplate()->OnAction == action) return m;
  return nullptr;
}

// A press on a menu button: its confirmation, then its action (what the
// screen's menus run for a press on it).
void PressMenu(Menu* m) {
  ASSERT_NE(nullptr, m);
  NodeMenu* t = m->GetMenuTemplate();
  if (!m->Confirm()) return;
  ASSERT_NE(nullptr, t->GetActionCallback(false));
  t->GetActionCallback(false)(m, t->GetActionParams());
}

// Where a player touches a prop: the middle of its scene on the screen (a
// tool's look stands on its node), else its node.
void On(Actor* a, s32 out[2]) {
  s32 box[4];
  a->GetTransform().UpdateWorld();
  if (minigame::ScreenBox(a, box)) {
    out[0] = (box[0] + box[2]) / 2;
    out[1] = (box[1] + box[3]) / 2;
  } else {
    Rig::On(a, out);
  }
}

// A prop dragged from where it lies onto its target, in a few held frames,
// then let go.
void DragOnto(Rig& rig, Actor* prop, Actor* target, s32 frames = 4) {
  s32 a[2], b[2];
  On(prop, a);
  On(target, b);
  rig.Frame(a[0], a[1], true);
  for (s32 i = 1; i <= frames; ++i)
    rig.Frame(a[0] + (b[0] - a[0]) * i / frames, a[1] + (b[1] - a[1]) * i / frames, true);
  rig.Idle();
}

// A hand tool taken where it lies and rubbed over a spot (strokes of 20
// pixels, held all along) until `done` or 300 strokes; then let go.
void RubWith(Rig& rig, Actor* tool, Actor* spot, const std::function<bool()>& done) {
  s32 t[2], s[2];
  On(tool, t);
  On(spot, s);
  rig.Frame(t[0], t[1], true);
  rig.Frame(s[0], s[1], true);
  for (s32 i = 0; i < 300 && !done(); ++i) rig.Frame(s[0] + ((i & 1) ? 10 : -10), s[1], true);
  rig.Idle();
}

f32 X(Actor* a) { return a->GetTransform().transform.position.x; }

// A player holding every tool, the baby hungry, dirty, loved, happy and
// well (the entry tests let every care and food game in).
void HoldEverything(Rig& rig) {
  for (s32 id = 0; id < Objects::GetCount(2); ++id)
    if (const GameObject* o = Objects::Get(2, id)) rig.G().GetInventory().AddObj(o, 2, 1);
  const s32 stats[BabyStats::kCount] = {0, 10, 10, 10, 0, 10};
  for (s32 i = 0; i < BabyStats::kCount; ++i)
    rig.G().Baby().Stats().Change(i, stats[i] - rig.G().Baby().Stats().Get(i), 0);
}

void TapOn(Rig& rig, Actor* a) {
  ASSERT_NE(nullptr, a);
  s32 at[2];
  On(a, at);
  rig.Tap(at[0], at[1]);
}

// The player in that room with the baby at that phase, holding everything.
void Ready(Rig& rig, s32 room, s32 phase) {
  rig.G().SetRoom(room);
  rig.G().Baby().SetPhase(phase);
  HoldEverything(rig);
}

// The game's button pressed: its level asked for, its row the activity.
void Press(Rig& rig, const Game& game) {
  ASSERT_TRUE(PressButton(rig, game)) << rig.G().GetShownAdvice();
  EXPECT_EQ(game.row, rig.G().GetActivity());
}

// Nothing but information was logged on the way.
void OnlyInformation(const LogRecorder& log) {
  for (const LogRecord& r : log.records()) EXPECT_EQ('I', r.severity) << r.text;
}

// The ending tap (at that height) ends the level's process; nothing but
// information was logged on the way.
void EndingTap(Rig& rig, s32 y, const LogRecorder& log) {
  rig.Tap(0, y);
  EXPECT_FALSE(rig.Process()->IsRunning());
  OnlyInformation(log);
}


}  // namespace

// The swing in the garden (the swing placed there): the player keeps the
// slider's marker on its zone with the tilt (a held touch's x) until the
// baby swings high for 15 s (advice 104), then leaves by the level's back
// button (the swing's end: row 15's success time, and the swing placed from
// the inventory is used; started from the garden's button nothing is
// selected and nothing used); leaving at once books the failed time.
TEST(MiniGameScenario, SwingOnTheContentLevel) {
  const Game swing = {"MG-Swing", -1, "MiniG_Swing", 15};
  struct Case {
    bool success;
    bool selected;  // placed from the inventory (its entry selected)
  } const cases[] = {{true, true}, {true, false}, {false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.success) + " " + std::to_string(c.selected));
    Rig rig;
    rig.G().SetRoom(ROOM_GARDEN);
    rig.G().Baby().SetPhase(2);
    const GameObject* toy = SwingToy();
    Inventory& inventory = rig.G().GetInventory();
    inventory.AddObj(toy, 0, 1);
    inventory.Select(c.selected ? inventory.FindEntry(toy) : -1);
    inventory.SetInvObjInRoom(inventory.FindEntry(toy));
    ASSERT_TRUE(PressButton(rig, swing));
    const BabyStats before = rig.G().Baby().Stats();
    LogRecorder log;
    AI_Swing* s = EnterContent<AI_Swing>(rig, swing, swing.level);
    ASSERT_NE(nullptr, s);
    rig.Idle(2, kDt);
    ASSERT_NE(nullptr, s->GetSwingActor());
    EXPECT_TRUE(RMotion::IsTiltEnabled());
    if (c.success) {
      // The marker (the slider's bar, five links up) steered by the roll
      // onto the zone (the slider's x) each frame, nudged so that it moves.
      Actor* slider = ByState(rig, "AI_SWING_SLIDER_INIT_FIXSTART");
      ASSERT_NE(nullptr, slider);
      Actor* marker = slider;
      for (s32 i = 0; i < 5 && marker; ++i) marker = marker->GetParent();
      ASSERT_NE(nullptr, marker);
      rig.Frame(64, 220, true);
      const f32 degreesPerPixel = RMotion::GetTiltX() / 64.0f;
      ASSERT_GT(degreesPerPixel, 0.0f);
      for (s32 f = 0; f < 64 * 90 && s->GetProgress(0) <= 0.0f; ++f) {
        const f32 want = X(slider) + ((f & 1) ? 1.0f : -1.0f);
        const f32 target = X(marker) + (want - X(marker)) / (0.99f * kDt);
        rig.Frame(static_cast<s32>(std::lround(target * 0.3f / degreesPerPixel)), 220, true);
      }
      EXPECT_GT(s->GetProgress(0), 0.0f);
      rig.Idle();
      EXPECT_EQ(104, rig.G().GetShownAdvice());
    }
    PressMenu(MenuOfAction(rig, 67));
    EXPECT_FALSE(rig.Process()->IsRunning());
    OnlyInformation(log);
    // A success plays with the swing used.
    BackInRoom(rig, swing, c.success, before, false, c.selected ? toy : nullptr);
  }
}

// The nappy in the bathroom: both tabs opened, the dirty nappy slipped out
// and dragged to the bin, the bottom wiped with the towel, creamed from the
// jar, the new nappy dragged on, the tabs closed; two seconds later the
// ending tap books row 0.
TEST(MiniGameScenario, NappyOnTheContentLevel) {
  const Game nappy = {"MG-Change Nappy", 0, "MiniG_ChNappy", 0};
  Rig rig;
  Ready(rig, ROOM_BATHROOM, 1);
  ASSERT_NO_FATAL_FAILURE(Press(rig, nappy));
  const BabyStats before = rig.G().Baby().Stats();
  LogRecorder log;
  AI_ChangeNappy* n = EnterContent<AI_ChangeNappy>(rig, nappy, nappy.level);
  ASSERT_NE(nullptr, n);
  rig.Idle(3, kDt);
  ASSERT_EQ(1, rig.State());
  Actor* tabs[2] = {ByState(rig, "AI_ADHESIVE_INIT", 0), ByState(rig, "AI_ADHESIVE_INIT", 1)};
  for (Actor* tab : tabs) TapOn(rig, tab);
  EXPECT_EQ(2, n->GetOpenTabs());
  rig.Idle();
  TapOn(rig, ByState(rig, "AI_SLIP_INIT"));
  ASSERT_TRUE(n->IsStep(AI_ChangeNappy::kSlippedOut));
  rig.Idle(2, kDt);
  Actor* old = ByState(rig, "AI_DRAG2D3D_FAKE");
  ASSERT_NE(nullptr, old);
  DragOnto(rig, old, old->GetParent()->GetParent());
  rig.Idle();
  ASSERT_TRUE(n->IsStep(AI_ChangeNappy::kTrashed));
  RubWith(rig, ByState(rig, "AI_NAPPYTOWEL_PRE_INIT"), ByState(rig, "AI_DIRTCACCA_INIT"),
          [&] { return n->IsStep(AI_ChangeNappy::kCleaned); });
  ASSERT_TRUE(n->IsStep(AI_ChangeNappy::kCleaned));
  RubWith(rig, ByState(rig, "AI_SKINCREAM_PRE_INIT"), ByState(rig, "AI_DIRTCREAM_INIT"),
          [&] { return n->IsStep(AI_ChangeNappy::kCreamed); });
  ASSERT_TRUE(n->IsStep(AI_ChangeNappy::kCreamed));
  rig.Idle(2, kDt);
  Actor* fresh = ByState(rig, "AI_DRAG2D3DNAPPY_FAKE");
  ASSERT_NE(nullptr, fresh);
  DragOnto(rig, fresh, fresh->GetParent()->GetParent());
  rig.Idle(2, kDt);
  ASSERT_TRUE(n->IsStep(AI_ChangeNappy::kNewPlaced));
  EXPECT_EQ(7, rig.State());
  for (Actor* tab : tabs) TapOn(rig, tab);
  EXPECT_EQ(0, n->GetOpenTabs());
  rig.Idle(130, kDt);
  EXPECT_EQ(8, rig.State());
  EXPECT_EQ(17, rig.G().GetShownAdvice());
  EndingTap(rig, 200, log);
  BackInRoom(rig, nappy, true, before);
}

// The bath in the bathroom: the thermometer into the tub, the mixer opened
// and its lever held hot (+2 degrees a second) until the water reaches 36,
// then nearly still (+0.1); the full tub confirmed with a tap, the soap into
// the tub, the three spots washed with the sponge, the baby dried with the
// towel and the hair dryer; the ending tap books row 1. With the lever left
// cold the tub stays at 20 degrees: a tap starts the level over (the
// activity still running) and the bath is then played to its end.
TEST(MiniGameScenario, BathOnTheContentLevel) {
  const Game bath = {"MG-Bath Fill", 1, "MiniG_BathFill", 1, 68};
  for (bool restart : {false, true}) {
    SCOPED_TRACE(restart);
    Rig rig;
    rig.HostFaders(true);
    Ready(rig, ROOM_BATHROOM, 2);
    ASSERT_NO_FATAL_FAILURE(Press(rig, bath));
    const BabyStats before = rig.G().Baby().Stats();
    LogRecorder log;
    // The tub filled: the mixer held at a hot (or a cold) rate for the
    // sixteen seconds of filling.
    auto fill = [&](AI_BathFill* b, bool right) {
      rig.Idle(3, kDt);
      EXPECT_EQ(2, rig.State());
      Actor* thermo = ByState(rig, "AI_DRAG2D3DTHERMO_FAKE");
      ASSERT_NE(nullptr, thermo);
      DragOnto(rig, thermo, thermo->GetParent()->GetParent());
      rig.Idle();
      ASSERT_TRUE(b->IsThermoDone());
      Actor* mixer = ByState(rig, "AI_MIXER_PRE_INIT");
      TapOn(rig, mixer);
      ASSERT_TRUE(b->IsMixerDone());
      rig.Idle();
      ASSERT_EQ(4, rig.State());
      s32 at[2];
      On(mixer, at);
      rig.Frame(at[0], at[1], true);
      bool hot = right;
      rig.Frame(at[0], at[1], right);  // the lever to the left end: +2 degrees a second
      for (s32 f = 0; f < 1100 && rig.State() == 4; ++f) {
        if (hot && b->GetTemperature() >= 36.0f) {
          hot = false;
          at[0] += 140;  // 47.5 degrees to the right: +0.1 a second
        }
        rig.Frame(at[0], at[1], right);
      }
      rig.Idle();
      ASSERT_EQ(5, rig.State());
      EXPECT_EQ(right, minigame::WaterInRange(b->GetTemperature())) << b->GetTemperature();
    };
    if (restart) {
      AI_BathFill* cold = EnterContent<AI_BathFill>(rig, bath, bath.level);
      ASSERT_NE(nullptr, cold);
      fill(cold, false);
      EXPECT_EQ(20.0f, cold->GetTemperature());
      EXPECT_EQ(21, rig.G().GetShownAdvice());
      const size_t asked = rig.Levels().size();
      rig.Tap(0, 200);
      ASSERT_EQ(asked + 1, rig.Levels().size());
      EXPECT_EQ(bath.level, rig.Levels().back());
      EXPECT_EQ(bath.row, rig.G().GetActivity());
      rig.G().SetBabyActor(nullptr);
      rig.Pool().Clear();
    }
    AI_BathFill* b = EnterContent<AI_BathFill>(rig, bath, bath.level);
    ASSERT_NE(nullptr, b);
    fill(b, true);
    EXPECT_EQ(20, rig.G().GetShownAdvice());
    Actor* baby = rig.G().GetBabyActor();
    ASSERT_NE(nullptr, baby);
    EXPECT_FALSE(baby->IsActive());  // out of the tub while it fills
    rig.Tap(0, 200);
    EXPECT_TRUE(b->IsFilledCorrectly());
    // The baby comes into the tub under a black cover, at its turning
    // point (the screen covered); the cover then goes.
    const Fader* fader = Process_GetFader(PROCESS_SELECT_CURRENT);
    ASSERT_NE(nullptr, fader);
    for (s32 f = 0; f < 64 && rig.State() == 6; ++f) rig.Idle();
    EXPECT_EQ(7, rig.State());
    EXPECT_TRUE(baby->IsActive());
    EXPECT_EQ(255, fader->GetAlpha());
    rig.Idle(16, kDt);
    EXPECT_EQ(0, fader->GetAlpha());
    Actor* soap = ByState(rig, "AI_DRAG2D3DSOAP_FAKE");
    ASSERT_NE(nullptr, soap);
    DragOnto(rig, soap, soap->GetParent()->GetParent());
    rig.Idle();
    ASSERT_TRUE(b->IsWaterApproved());
    rig.Idle(2, kDt);
    EXPECT_EQ(8, rig.State());
    Actor* sponge = ByState(rig, "AI_SPONGE_PRE_INIT");
    for (s32 k = 0; k < 3; ++k) {
      Actor* spot = ByState(rig, "AI_WASH_START", k);
      ASSERT_NE(nullptr, spot);
      RubWith(rig, sponge, spot, [&] { return !spot->IsActive(); });
      EXPECT_FALSE(spot->IsActive()) << k;
    }
    EXPECT_EQ(0, b->GetCount(AI_BathFill::kSpotsToWash));
    rig.Idle(2, kDt);
    EXPECT_EQ(9, rig.State());
    RubWith(rig, ByState(rig, "AI_HANDTOWEL_PRE_INIT"), ByState(rig, "AI_DRYTOWEL_START"),
            [&] { return b->GetCount(AI_BathFill::kWetParts) == 0; });
    EXPECT_EQ(0, b->GetCount(AI_BathFill::kWetParts));
    rig.Idle(2, kDt);
    RubWith(rig, ByState(rig, "AI_HAIRDRIER_PRE_INIT"), ByState(rig, "AI_WETHAIRS_INIT"),
            [&] { return b->GetCount(AI_BathFill::kWetHairs) == 0; });
    EXPECT_EQ(0, b->GetCount(AI_BathFill::kWetHairs));
    rig.Idle(2, kDt);
    EXPECT_EQ(10, rig.State());
    EXPECT_EQ(26, rig.G().GetShownAdvice());
    EndingTap(rig, 200, log);
    BackInRoom(rig, bath, true, before);
  }
}

// The meal level's slide bar and its layer, both shown (each actor tells
// whether either of them is hidden).
bool BarShown(Rig& rig) {
  Actor* bar = rig.ById(40);
  Actor* layer = rig.ById(41);
  EXPECT_NE(nullptr, bar);
  EXPECT_NE(nullptr, layer);
  if (!bar || !layer) return false;
  const bool barShown = !(bar->GetFlags() & ACTOR_HIDDEN), layerShown = !(layer->GetFlags() & ACTOR_HIDDEN);
  EXPECT_EQ(barShown, layerShown);
  return barShown && layerShown;
}

// The meal from nine months in the kitchen: the piece chopped three times
// with the knife, the vegetables into the pot, the stove lit, the pot
// stirred for two of the ten seconds of cooking, the pot served, a tap, the
// tapioca cream and the oil into the pot, the second stirring; the ending
// tap books row 7. Without stirring the meal burns (advice 61): a tap
// starts the level over, which is then cooked to its end.
TEST(MiniGameScenario, MealOnTheContentLevel) {
  const Game meal = {"MG-Cook Bib9-12", 10, "MiniG_Cook_9_12", 7, 27};
  for (bool burnt : {false, true}) {
    SCOPED_TRACE(burnt);
    Rig rig;
    rig.HostFaders(true);
    Ready(rig, ROOM_KITCHEN, 2);
    ASSERT_NO_FATAL_FAILURE(Press(rig, meal));
    const BabyStats before = rig.G().Baby().Stats();
    LogRecorder log;
    // Up to the cooking: chopped, the vegetables in, the stove lit.
    auto toTheCooking = [&](AI_Cook* k) {
      rig.Idle(3, kDt);
      Actor* knife = ByState(rig, "AI_DRAG2D3D_KNIFE_FAKE");
      Actor* piece = ByState(rig, "AI_COOK_912_CHOP_PLACE");
      ASSERT_NE(nullptr, knife);
      ASSERT_NE(nullptr, piece);
      s32 at[2], on[2];
      On(knife, at);
      On(piece, on);
      rig.Frame(at[0], at[1], true);
      ASSERT_TRUE(k->IsKnifeHeld());
      for (s32 chop = 0; chop < 3; ++chop) {
        rig.Frame(on[0], on[1], true);
        rig.Frame(on[0], on[1] - 130, true);  // down past a quarter of the screen
      }
      rig.Idle();
      for (s32 f = 0; f < 200 && k->GetStep() < 1; ++f) rig.Idle();
      ASSERT_EQ(1, k->GetStep());
      rig.Idle(2, kDt);
      Actor* veg = ByState(rig, "AI_COOK_VEGETABLES_DRAG2D3D_FAKE");
      ASSERT_NE(nullptr, veg);
      DragOnto(rig, veg, veg->GetParent()->GetParent());
      rig.Idle(2, kDt);
      ASSERT_EQ(2, k->GetStep());
      // The cooking's slide bar (menu 40) and its layer (41) wait hidden
      // until the stove is lit, which asks for the bar.
      EXPECT_FALSE(k->IsSlideRequested());
      EXPECT_FALSE(BarShown(rig));
      TapOn(rig, ByState(rig, "AI_COOK_912_LIGHTER_PRE_INIT"));
      ASSERT_EQ(3, k->GetStep());
      rig.Idle();
      EXPECT_EQ(2, rig.State());
      EXPECT_TRUE(k->IsSlideRequested());
      EXPECT_TRUE(BarShown(rig));
    };
    if (burnt) {
      AI_Cook* k = EnterContent<AI_Cook>(rig, meal, meal.level);
      ASSERT_NE(nullptr, k);
      toTheCooking(k);
      for (s32 f = 0; f < 64 * 11 && rig.State() == 2; ++f) rig.Idle();
      EXPECT_EQ(4, rig.State());
      EXPECT_EQ(61, rig.G().GetShownAdvice());
      const size_t asked = rig.Levels().size();
      rig.Tap(0, 220);
      ASSERT_EQ(asked + 1, rig.Levels().size());
      EXPECT_EQ(meal.level, rig.Levels().back());
      EXPECT_EQ(meal.row, rig.G().GetActivity());
      rig.Pool().Clear();
    }
    AI_Cook* k = EnterContent<AI_Cook>(rig, meal, meal.level);
    ASSERT_NE(nullptr, k);
    toTheCooking(k);
    // Two seconds of stirring in the pot, then the cooking's ten seconds.
    Actor* spoon = ByState(rig, "AI_COOK_912_SPOON_DRAG2D3D_FAKE");
    ASSERT_NE(nullptr, spoon);
    s32 at[2], pot[2];
    On(spoon, at);
    On(spoon->GetParent()->GetParent(), pot);
    rig.Frame(at[0], at[1], true);
    for (s32 i = 0; i < 128; ++i) rig.Frame(pot[0] + ((i & 1) ? 12 : -12), pot[1], true);
    rig.Idle();
    EXPECT_GE(k->GetStirTime(), 1.0f);
    for (s32 f = 0; f < 64 * 12 && k->GetStep() < 5; ++f) rig.Idle();
    ASSERT_EQ(5, k->GetStep());
    EXPECT_EQ(3, rig.State());
    // Cooked: the bar is no longer asked for, and goes with its layer.
    EXPECT_FALSE(k->IsSlideRequested());
    EXPECT_FALSE(BarShown(rig));
    rig.Idle(2, kDt);
    Actor* served = ByState(rig, "AI_COOK_912_POT_DRAG2D3D_FAKE");
    ASSERT_NE(nullptr, served);
    DragOnto(rig, served, served->GetParent()->GetParent());
    rig.Idle(2, kDt);
    ASSERT_EQ(8, k->GetStep());
    rig.Tap(0, 220);
    EXPECT_EQ(9, k->GetStep());
    EXPECT_EQ(64, rig.G().GetShownAdvice());
    rig.Idle(2, kDt);
    // The cream (step 10), the oil (11; the homogenized food, for phase 3,
    // takes step 12 itself).
    struct Into {
      const char* what;
      s32 step;
    } const into[] = {{"AI_COOK_CREAM_DRAG2D3D_FAKE", 10}, {"AI_COOK_OIL_DRAG2D3D_FAKE", 12}};
    for (const Into& i : into) {
      SCOPED_TRACE(i.what);
      Actor* p = ByState(rig, i.what);
      ASSERT_NE(nullptr, p);
      DragOnto(rig, p, p->GetParent()->GetParent());
      rig.Idle(2, kDt);
      ASSERT_EQ(i.step, k->GetStep());
    }
    Actor* spoon2 = ByState(rig, "AI_COOK_SPOON2_DRAG2D3D_FAKE");
    ASSERT_NE(nullptr, spoon2);
    On(spoon2, at);
    rig.Frame(at[0], at[1], true);
    // Stirred where the pot shows: its look changes to the meal's near the
    // end of the stirring.
    for (s32 i = 0; i < 64 * 7 && k->GetStep() < 13; ++i) {
      On(spoon2->GetParent()->GetParent(), pot);
      rig.Frame(pot[0] + ((i & 1) ? 12 : -12), pot[1], true);
    }
    rig.Idle(2, kDt);
    ASSERT_EQ(13, k->GetStep());
    EXPECT_EQ(5, rig.State());
    EndingTap(rig, 220, log);
    BackInRoom(rig, meal, true, before);
  }
}

// The bottle made up in the kitchen (up to nine months): the dirty bottle
// into the sterilizer, the milk and the formula to the board as each comes,
// the final bottle onto the warmer; the ending tap books row 6 and puts the
// warm bottle made into the inventory.
TEST(MiniGameScenario, BottleMadeUpOnTheContentLevel) {
  const Game cook = {"MG-Cook Biberon", 7, "MiniG_CkBottle", 6, 27, "MiniG_Cook_9_12"};
  Rig rig;
  rig.HostFaders(true);
  Ready(rig, ROOM_KITCHEN, 1);
  ASSERT_NO_FATAL_FAILURE(Press(rig, cook));
  const BabyStats before = rig.G().Baby().Stats();
  LogRecorder log;
  AI_Cook* k = EnterContent<AI_Cook>(rig, cook, cook.level);
  ASSERT_NE(nullptr, k);
  rig.Idle(3, kDt);
  for (const char* what : {"AI_COOK_DIRTBIBERON_DRAG2D3D_FAKE", "AI_COOK_BIBERONMILK_DRAG2D3D_FAKE",
                           "AI_COOK_DRAG2D3D_FAKE", "AI_COOK_FINALBIBERON_DRAG2D3D_FAKE"}) {
    SCOPED_TRACE(what);
    Actor* p = ByState(rig, what);
    ASSERT_NE(nullptr, p);
    // Offered (waiting to be picked) once the steps before it are done.
    for (s32 f = 0; f < 64 * 12 && Rig::StateOf(p) != 2; ++f) rig.Idle();
    ASSERT_EQ(2, Rig::StateOf(p)) << "step " << static_cast<s32>(k->GetStep());
    DragOnto(rig, p, p->GetParent()->GetParent());
    rig.Idle(2, kDt);
    EXPECT_NE(2, Rig::StateOf(p));
  }
  for (s32 f = 0; f < 64 * 12 && rig.State() != 5; ++f) rig.Idle();
  ASSERT_EQ(5, rig.State()) << "step " << static_cast<s32>(k->GetStep());
  Inventory& inventory = rig.G().GetInventory();
  EXPECT_LT(inventory.FindEntryOfObjCategory(35), 0);
  EndingTap(rig, 220, log);
  // The warm bottle made (the bottle tool's model with "f"), ready to feed.
  const s32 made = inventory.FindEntryOfObjCategory(35);
  ASSERT_GE(made, 0);
  EXPECT_STREQ("bottlef", inventory.GetEntry(made)->Object()->model.GetName());
  BackInRoom(rig, cook, true, before);
}

// The meal given in the kitchen (a dish cooked before): seven spoonfuls,
// each stirred in the dish, blown cool and held at the baby's mouth; the
// ending tap books row 9 with the dish's own stats.
TEST(MiniGameScenario, DishOnTheContentLevel) {
  const Game dish = {"MG-Dish", kConfirmDish, "MiniG_Dish", 9, kActionFeed};
  Rig rig;
  Ready(rig, ROOM_KITCHEN, 2);
  const GameObject* cooked = nullptr;
  for (s32 id = 0; id < Objects::GetCount(1) && !cooked; ++id)
    if (const GameObject* o = Objects::Get(1, id))
      if (o->category == 36) cooked = o;
  ASSERT_NE(nullptr, cooked);
  rig.G().GetInventory().AddObj(cooked, 1, 1);
  ASSERT_NO_FATAL_FAILURE(Press(rig, dish));
  const BabyStats before = rig.G().Baby().Stats();
  LogRecorder log;
  AI_Dish* d = EnterContent<AI_Dish>(rig, dish, dish.level);
  ASSERT_NE(nullptr, d);
  rig.Idle(3, kDt);
  Actor* spoon = ByState(rig, "AI_DISH_SPOON_PRE_INIT");
  ASSERT_NE(nullptr, spoon);
  Actor* food = spoon->GetParent()->GetParent();
  Actor* mouth = food->GetParent()->GetParent();
  ASSERT_NE(nullptr, mouth);
  s32 at[2], in[2], to[2];
  On(spoon, at);
  On(food, in);
  On(mouth, to);
  rig.Frame(at[0], at[1], true);
  for (s32 n = 1; n <= 7; ++n) {
    SCOPED_TRACE(n);
    for (s32 i = 0; i < 60 && Rig::StateOf(spoon) != 3; ++i) rig.Frame(in[0] + ((i & 1) ? 6 : -6), in[1], true);
    ASSERT_EQ(3, Rig::StateOf(spoon));
    for (s32 i = 0; i < 100 && Rig::StateOf(spoon) == 3; ++i) rig.Frame(-200 + ((i & 1) ? 24 : 0), -200, true);
    ASSERT_EQ(4, Rig::StateOf(spoon));
    for (s32 i = 0; i < 60 && d->GetSpoonfuls() < n; ++i) rig.Frame(to[0] + ((i & 1) ? 6 : -6), to[1], true);
    ASSERT_EQ(n, d->GetSpoonfuls());
  }
  rig.Idle();
  for (s32 f = 0; f < 64 * 10 && !(rig.State() == 3 && rig.G().GetShownAdvice() == 77); ++f) rig.Idle();
  ASSERT_EQ(3, rig.State());
  EXPECT_EQ(77, rig.G().GetShownAdvice());
  EndingTap(rig, 220, log);
  BackInRoom(rig, dish, true, before, true, cooked);
}

// The romper room's cleaning on its content level, entered at dirt 1.0 from
// its button (and at 0.0 all the same, where the button says there is
// nothing to clean), seen through the level's own camera as the game runs
// it (its behaviour puts the view at its node): each spot lies wholly in
// its tool's band on the screen and is scrubbed by a touch begun on it
// (which presses that tool's sidebar alone), until it goes; every tool
// done, the ending tap cleans the room and books row 14's time.
TEST(MiniGameScenario, CleanRoomOnTheContentLevel) {
  for (f32 dirt : {1.0f, 0.0f}) {
    SCOPED_TRACE(dirt);
    Rig rig;
    rig.G().SetRoomDirt(rig.G().GetRoom(), dirt);
    if (dirt > 0.0f) {
      ASSERT_TRUE(PressButton(rig, kClean));
    } else {
      EXPECT_FALSE(PressButton(rig, kClean));
      EXPECT_EQ(88, rig.G().GetShownAdvice());
      minigametest::Entered().push_back(kClean.level);
    }
    const BabyStats before = rig.G().Baby().Stats();
    LogRecorder log;
    AI_CleanRoom* c = EnterContent<AI_CleanRoom>(rig, kClean, kClean.level);
    ASSERT_NE(nullptr, c);
    rig.Idle(3, kDt);
    Actor* camera = rig.Pool().FindFirstByClass(CLASS_CAMERA);
    ASSERT_NE(nullptr, camera);
    f32 eye[3];
    camera->GetTransform().GetWorldPosition(eye);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(eye[i], BlueRoses::GetCamera().cameraMatrix.t[i], 0.01f) << i;
    s32 spots = 0;
    for (Actor* spot = ByState(rig, "AI_DIRT_INIT", spots); spot; spot = ByState(rig, "AI_DIRT_INIT", ++spots)) {
      if (!spot->IsActive()) continue;  // clean from the start: gone
      const Menu* tool = Menu_Cast(spot->GetParent());
      ASSERT_NE(nullptr, tool);
      s32 box[4];
      ASSERT_TRUE(minigame::ScreenBox(spot, box));
      const s32 corners[4][2] = {{box[0], box[1]}, {box[2], box[1]}, {box[0], box[3]}, {box[2], box[3]}};
      for (const auto& corner : corners) {
        f32 nearest = 3.4e38f;
        EXPECT_NE(0, tool->HitTest(corner, &nearest)) << "spot corner " << corner[0] << " " << corner[1];
      }
      s32 at[2];
      On(spot, at);
      rig.Frame(at[0], at[1], true);
      EXPECT_TRUE(tool->IsPressed());
      for (Actor* a = rig.Pool().GetFirstActor(); a; a = NodePool::GetNextActor(a)) {
        const Menu* other = Menu_Cast(a);
        if (other && other != tool && other->GetParent()) {
          EXPECT_FALSE(other->IsPressed()) << "tool " << static_cast<s32>(other->GetMenuTemplate()->MenuID);
        }
      }
      for (s32 i = 0; i < 200 && spot->IsActive(); ++i) rig.Frame(at[0] + ((i & 1) ? 10 : -10), at[1], true);
      rig.Idle();
      EXPECT_FALSE(spot->IsActive());
    }
    EXPECT_EQ(9, spots);
    rig.Idle(2, kDt);
    ASSERT_TRUE(c->IsFinished());
    EXPECT_EQ(8, rig.G().GetShownAdvice());
    rig.Tap(0, 220);
    EXPECT_EQ(0.0f, rig.G().GetRoomDirt(rig.G().GetRoom()));
    for (const LogRecord& r : log.records()) EXPECT_EQ('I', r.severity) << r.text;
    BackInRoom(rig, kClean, true, before, false);
  }
}

// Walking, balancing and lulling on their content levels, each started from
// its room's button and won: the feet tapped in turn five times, each step
// carrying the baby forward (towards -x) while it plays, the baby at the
// end on the level's floor and in its camera's picture; the knob held against every push (the tilt by a held touch's x) for 50 s; the
// slider's marker kept on its rocking zone by the tilt until the baby
// sleeps (the bear placed in the room rocks). Back in the room each books
// its row's success.
TEST(MiniGameScenario, WalkBalanceAndLullOnTheContentLevels) {
  struct Case {
    const Game* game;
    s32 phase;
    std::function<bool(Rig&)> play;  // played to its end: won
  };
  // The slider's marker, five links up, steered onto the slider's x.
  auto follow = [](Rig& rig, Actor* slider, s32 frame, f32 degreesPerPixel) {
    Actor* marker = slider;
    for (s32 i = 0; i < 5 && marker; ++i) marker = marker->GetParent();
    if (!marker) return false;
    const f32 want = X(slider) + ((frame & 1) ? 1.0f : -1.0f);
    const f32 target = X(marker) + (want - X(marker)) / (0.99f * kDt);
    rig.Frame(static_cast<s32>(std::lround(target * 0.3f / degreesPerPixel)), 220, true);
    return true;
  };
  const Case cases[] = {
      {&kWalk, 3,
       [](Rig& rig) {
         AI_WalkTeach* w = static_cast<AI_WalkTeach*>(rig.Process()->GetData());
         Actor* feet[2] = {ByState(rig, "AI_CRASH_WALK_L_Init"), ByState(rig, "AI_CRASH_WALK_R_Init")};
         rig.Idle(3, kDt);
         const f32 start = X(rig.G().GetBabyActor());
         for (s32 step = 0; step < 5; ++step) {
           // Each step once the baby stands again carries it forward.
           for (s32 f = 0; f < 64 * 3 && !w->IsIdle(); ++f) rig.Idle();
           Actor* baby = rig.G().GetBabyActor();
           const f32 from = X(baby);
           TapOn(rig, feet[step % 2]);
           rig.Idle();
           for (s32 f = 0; f < 64 * 3 && !w->IsIdle(); ++f) rig.Idle();
           EXPECT_GT(from - X(baby), 30.0f) << "step " << step;
         }
         EXPECT_GT(start - X(rig.G().GetBabyActor()), 150.0f);
         // On the floor and in the picture of the camera, which followed.
         ExpectOnTheFloorAndInView(rig.G().GetBabyActor(), kWalk.level);
         for (s32 f = 0; f < 64 * 3 && !w->IsEnded(); ++f) rig.Idle();
         rig.Idle();
         return w->IsSuccess();
       }},
      {&kBalance, 2,
       [](Rig& rig) {
         AI_Balance* b = static_cast<AI_Balance*>(rig.Process()->GetData());
         for (s32 f = 0; f < 64 * 70 && rig.State() < 6; ++f) {
           const u8 push = b->GetPushSide();
           if (push != 0)
             rig.Frame(push == 1 ? -200 : 200, -150, true);
           else
             rig.Idle();
         }
         rig.Idle(40, kDt);
         return rig.State() == 7;
       }},
      {&kLull, 1,
       [follow](Rig& rig) {
         AI_Lull* l = static_cast<AI_Lull*>(rig.Process()->GetData());
         Actor* slider = ByState(rig, "AI_LULL_SLIDER_INIT");
         if (!slider) return false;
         rig.Frame(64, 220, true);
         const f32 degreesPerPixel = RMotion::GetTiltX() / 64.0f;
         for (s32 f = 0; f < 64 * 60 && l->GetProgress(0) == 0.0f; ++f)
           if (!follow(rig, slider, f, degreesPerPixel)) return false;
         rig.Idle(2, kDt);
         return l->GetProgress(0) > 0.0f && rig.G().GetShownAdvice() == 47;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game->level);
    Rig rig;
    rig.G().Baby().SetPhase(c.phase);
    const GameObject* bear = Objects::Get(0, 1);
    rig.G().GetInventory().AddObj(bear, 0, 1);
    rig.G().GetInventory().SetInvObjInRoom(rig.G().GetInventory().FindEntry(bear));
    ASSERT_NO_FATAL_FAILURE(Press(rig, *c.game));
    const BabyStats before = rig.G().Baby().Stats();
    LogRecorder log;
    ASSERT_NE(nullptr, EnterContent<AI_Process>(rig, *c.game, c.game->level));
    EXPECT_TRUE(c.play(rig));
    EndingTap(rig, 220, log);
    BackInRoom(rig, *c.game, true, before);
  }
}

// The log of a mini-game on its content level, played to a win and to a
// loss: every change of the advice shown is a line naming the level and the
// advice's text (never the same advice twice in a row), the first the
// game's first instruction; the result is one line, said once (the ending
// tap adds none), naming the level, success or failure and the advice that
// told the player the outcome. The crawl won by tapping the hands in turn
// and lost by three rests, the walk lost by a wobble left unsteadied, the
// balance lost by no touch against the pushes, the lullaby lost with the
// marker never on its zone, the swing left at once by its OK.
TEST(MiniGameScenario, AdviceAndResultLinesOfTheLog) {
  const Game kSwing = {"MG-Swing", -1, "MiniG_Swing", 15};
  struct Case {
    const Game* game;
    s32 phase;
    bool success;
    s32 first;    // the first advice
    s32 outcome;  // the advice shown as the result is said
    std::function<void(Rig&)> play;  // until the result is decided
  };
  auto idleUntil = [](Rig& rig, const std::function<bool()>& done, s32 seconds) {
    for (s32 f = 0; f < 64 * seconds && !done(); ++f) rig.Idle();
  };
  const Case cases[] = {
      {&kCrawl, 1, true, 30, 33,
       [](Rig& rig) {
         AI_CrawlTeach* c = static_cast<AI_CrawlTeach*>(rig.Process()->GetData());
         Actor* hands[2] = {ByState(rig, "AI_CRASH_CRAWL_L_Init"), ByState(rig, "AI_CRASH_CRAWL_R_Init")};
         ASSERT_NE(nullptr, hands[0]);
         ASSERT_NE(nullptr, hands[1]);
         rig.Idle(2, kDt);
         for (s32 move = 0; move < 10 && !c->IsEnded(); ++move) {
           for (s32 f = 0; f < 64 * 3 && !c->IsIdle(); ++f) rig.Idle();
           TapActor(rig, hands[move % 2]);
         }
         for (s32 f = 0; f < 64 * 3 && !c->IsEnded(); ++f) rig.Idle();
       }},
      {&kCrawl, 1, false, 30, 34,
       [idleUntil](Rig& rig) {
         AI_CrawlTeach* c = static_cast<AI_CrawlTeach*>(rig.Process()->GetData());
         idleUntil(rig, [c] { return c->IsEnded(); }, 40);
       }},
      {&kWalk, 3, false, 93, 98,
       [idleUntil](Rig& rig) {
         idleUntil(rig, [&rig] { return rig.G().GetShownAdvice() == 98; }, 20);
         rig.Idle(7 * 64, kDt);  // the fall's ending takes a tap after 7 s
       }},
      {&kBalance, 2, false, 83, 87, [idleUntil](Rig& rig) { idleUntil(rig, [&rig] { return rig.State() == 9; }, 20); }},
      {&kLull, 1, false, 42, 46,
       [idleUntil](Rig& rig) {
         AI_Lull* l = static_cast<AI_Lull*>(rig.Process()->GetData());
         idleUntil(rig, [l] { return l->GetProgress(0) != 0.0f; }, 30);
         rig.Idle();
       }},
      {&kSwing, 2, false, 102, 102,
       [](Rig& rig) {
         rig.Idle(3, kDt);
         PressMenu(MenuOfAction(rig, 67));
       }},
  };
  auto text = [](s32 advice) {
    const std::string key = "ADVICE_" + std::string(advice < 100 ? "0" : "") + (advice < 10 ? "0" : "") +
                            std::to_string(advice);
    const char* t = GameText::Get(key.c_str());
    return std::string(t ? t : "");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.game->level) + (c.success ? " won" : " lost"));
    Rig rig;
    rig.G().SetRoom(c.game == &kSwing ? ROOM_GARDEN : ROOM_ROMPER);
    rig.G().Baby().SetPhase(c.phase);
    // The swing's game swings the swing toy, the lullaby rocks the bear.
    const GameObject* toy = c.game == &kSwing ? SwingToy() : Objects::Get(0, 1);
    rig.G().GetInventory().AddObj(toy, 0, 1);
    rig.G().GetInventory().SetInvObjInRoom(rig.G().GetInventory().FindEntry(toy));
    ASSERT_TRUE(PressButton(rig, *c.game));
    LogRecorder log;
    ASSERT_NE(nullptr, EnterContent<AI_Process>(rig, *c.game, c.game->level));
    ASSERT_FALSE(text(c.first).empty());
    ASSERT_FALSE(text(c.outcome).empty());
    const std::string head = std::string("mini-game ") + c.game->level + ": ";
    const std::string result =
        head + (c.success ? "success" : "failure") + ", advice \"" + text(c.outcome) + "\"";
    c.play(rig);
    ASSERT_FALSE(HasFatalFailure());
    if (rig.Process()->IsRunning()) {
      rig.Idle(2, kDt);
      EndingTap(rig, 220, log);
    }
    std::vector<std::string> advices;
    s32 results = 0;
    for (const LogRecord& r : log.records()) {
      if (r.text.compare(0, head.size(), head) != 0) continue;
      if (r.text.compare(head.size(), 8, "advice \"") == 0) {
        EXPECT_EQ(0, results) << "an advice after the result: " << r.text;
        EXPECT_TRUE(advices.empty() || advices.back() != r.text) << "said twice in a row: " << r.text;
        advices.push_back(r.text);
      } else {
        ++results;
        EXPECT_EQ(result, r.text);
        EXPECT_EQ('I', r.severity);
      }
    }
    EXPECT_EQ(1, results) << result;
    ASSERT_FALSE(advices.empty());
    EXPECT_EQ(head + "advice \"" + text(c.first) + "\"", advices.front());
    EXPECT_EQ(head + "advice \"" + text(c.outcome) + "\"", advices.back());
  }
}

// The cleaning's tool tiles, right of the bands, are the tools taken in
// hand: a touch begun on a spot's own tool tile and drawn onto the spot
// scrubs it away, the tile showing selected while it is held and normal
// once let go; begun on another tool's tile, the same strokes leave the
// spot as it was.
TEST(MiniGameScenario, CleanRoomToolTakenFromItsTile) {
  Rig rig;
  rig.G().SetRoomDirt(rig.G().GetRoom(), 1.0f);
  ASSERT_TRUE(PressButton(rig, kClean));
  AI_CleanRoom* c = EnterContent<AI_CleanRoom>(rig, kClean, kClean.level);
  ASSERT_NE(nullptr, c);
  rig.Idle(3, kDt);
  Actor* spot = ByState(rig, "AI_DIRT_INIT");
  ASSERT_NE(nullptr, spot);
  ASSERT_TRUE(spot->IsActive());
  Menu* band = Menu_Cast(spot->GetParent());
  ASSERT_NE(nullptr, band);
  Menu* own = Menu_Cast(band->GetParent());
  ASSERT_NE(nullptr, own);
  // Another tool's tile: the parent of another band.
  Menu* other = nullptr;
  for (Actor* a = rig.Pool().GetFirstActor(); a && !other; a = NodePool::GetNextActor(a))
    if (Menu* m = Menu_Cast(a))
      if (m != own && m->GetMenuTemplate()->MenuID != own->GetMenuTemplate()->MenuID && Menu_Cast(m->GetParent()) &&
          m->GetParent() != own)
        other = Menu_Cast(m->GetParent());
  ASSERT_NE(nullptr, other);
  const s32 tool = own->GetMenuTemplate()->MenuID;
  // A touch begun on the tile, drawn onto the spot in a few held frames and
  // rubbed there; the tile's look while held.
  auto strokes = [&](Menu* tile) {
    tile->GetTransform().UpdateWorld();
    const s32 from[2] = {static_cast<s32>(tile->GetTransform().world.t[0]),
                         static_cast<s32>(tile->GetTransform().world.t[1])};
    s32 at[2];
    On(spot, at);
    rig.Frame(from[0], from[1], true);
    for (s32 i = 1; i <= 8; ++i)
      rig.Frame(from[0] + (at[0] - from[0]) * i / 8, from[1] + (at[1] - from[1]) * i / 8, true);
    EXPECT_EQ(MENU_LOOK_SELECTED, tile->GetImageState());
    for (s32 i = 0; i < 200 && spot->IsActive(); ++i) rig.Frame(at[0] + ((i & 1) ? 10 : -10), at[1], true);
    rig.Idle();
    EXPECT_EQ(MENU_LOOK_NORMAL, tile->GetImageState());
  };
  const f32 progress = c->GetProgress(tool);
  strokes(other);
  EXPECT_TRUE(spot->IsActive());
  EXPECT_EQ(progress, c->GetProgress(tool));
  strokes(own);
  EXPECT_FALSE(spot->IsActive());
  EXPECT_GT(c->GetProgress(tool), progress);
}
