// The screen processes on the content's levels of the game test root: boot
// straps, the save level, the credits, the slots and status screens, the
// shop and inventory, the quick action and the development levels.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Platform.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/View.h"
#include "engine/scene/Credits.h"
#include "engine/scene/LevelData.h"
#include "game/behaviours/EntryProcesses.h"
#include "game/behaviours/MiniGameCommon.h"
#include "game/behaviours/PropMechanics.h"
#include "game/behaviours/ScreenProcesses.h"
#include "game/behaviours/TestProcesses.h"
#include "game/model/GameMenuTables.h"
#include "game/model/Minigames.h"
#include "game/model/Shops.h"
#include "tests/game/MenuRig.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"

namespace {

using menurig::MenuRig;

std::string Background() {
  LevelData* level = Process_GetLevelData(0);
  return level ? level->GetSettings().Background.GetName() : "";
}

// The strap names: A for odd counters, B for even ones, the language's
// letter and "_2" on a wide screen.
TEST(Straps, NamesByCounterLetterAndWidth) {
  struct Case {
    s32 counter, letter;
    bool wide;
    const char* name;
  } const cases[] = {{1, 0, false, "b_strapA_E"}, {2, 0, false, "b_strapB_E"}, {3, 0, true, "b_strapA_E_2"},
                     {4, 0, true, "b_strapB_E_2"}, {1, 2, false, "b_strapA_F"}, {2, 5, true, "b_strapB_D_2"},
                     {1, 9, false, "b_strapA_E"}};
  for (const Case& c : cases) {
    char name[32];
    EXPECT_STREQ(c.name, StrapImageName(c.counter, c.letter, c.wide, name, sizeof name));
  }
}

class Screens : public MenuRig {};

// "BootScreen Wii": A, B, A, B every five seconds as the level's background
// image, the last one staying (the system language reads 0: "E").
TEST_F(Screens, StrapsAlternateEveryFiveSeconds) {
  ASSERT_EQ(0, GetSystemLanguage());
  Enter("BootScreen");
  Frame();
  const char* const expected[] = {"b_strapA_E", "b_strapB_E", "b_strapA_E", "b_strapB_E", "b_strapB_E"};
  for (const char* name : expected) {
    EXPECT_EQ(name, Background());
    Seconds(5.0f);
    Frames(2);
  }
  EXPECT_STREQ("BSWII_END",
               Process_GetBehavior(0)->GetStateName(Process_GetBehavior(0)->GetCurrent()));
  // Left alone, the straps give way to the title menu after forty seconds;
  // a pad button the screen's buttons do not take leaves them no sooner.
  Press({'Z'});
  Frames(2);
  Seconds(13.0f);
  EXPECT_EQ("BootScreen", LevelName());
  Seconds(3.0f);
  EXPECT_EQ("Menu_Title", LevelName());
}

// "Shop": one game hour of pending time at entry, whatever is bought; the
// list is emptied when the screen goes.
TEST_F(Screens, ShopChargesAnHour) {
  G().SetPendingTime(0);
  G().SetShopCategory(0);
  Enter("Menu_Shop");
  Frames(2);
  EXPECT_EQ(3600u, G().GetPendingTime());
  EXPECT_GT(GameShop().GetOfferCount(), 0);
  Seconds(3600.0f / 30.0f / 60.0f);  // time in the shop's menus adds no hour
  EXPECT_EQ(3600u, G().GetPendingTime());
  Enter("Menu_Title");
  EXPECT_EQ(0, GameShop().GetOfferCount());
}

// "Inventory": with nothing to list the note (MenuID -2) shows and the list
// (MenuID -3) goes; the process stops after its set-up.
TEST_F(Screens, InventoryShowsItsNoteWhenEmpty) {
  G().GetInventory().Clear();
  Enter("Menu_Inventory");
  Frames(2);
  // The note and the list are the level's first menus of MenuID -2, -3.
  Menu* note = nullptr;
  Menu* list = nullptr;
  for (Actor* a = Pool()->FindFirstByClass(CLASS_MENU); a; a = Pool()->FindNextByClass(CLASS_MENU)) {
    Menu* m = Menu_Cast(a);
    const s32 id = m ? m->GetMenuTemplate()->MenuID : 0;
    if (id == -2 && !note) note = m;
    if (id == -3 && !list) list = m;
  }
  ASSERT_NE(nullptr, note);
  ASSERT_NE(nullptr, list);
  EXPECT_TRUE(note->IsActive());
  EXPECT_EQ(0, note->GetOption());
  EXPECT_FALSE(list->IsActive());
  EXPECT_FALSE(Process_GetBehavior(0)->IsRunning());
}

// "Load Slots" empties the photo book; "Game Status" clears the night's
// advice 100.
TEST_F(Screens, SlotsEmptyTheBookAndStatusClearsTheNightsAdvice) {
  G().Photos().CurrentBaby().name = "BABY";
  ASSERT_TRUE(G().Photos().AddWorkPhoto());
  Enter("Menu_Slots");
  Frame();
  EXPECT_EQ(0, G().Photos().GetPhotoCount());
  G().SetNannyAdvice(100, 0.0f, true);
  Enter("Menu_GameStatus");
  Frame();
  EXPECT_EQ(0, G().GetShownAdvice());
}

// The credits' speeds: "ScrollSpeed" a frame, "ScrollSpeedFast" while Up is
// held, backwards at their sum while Down is held; never below the bottom.
TEST_F(Screens, CreditsScrollAtTheLevelsSpeeds) {
  Enter("Menu_Credits");
  Frame();
  EXPECT_FLOAT_EQ(0.5f, GetCreditsSpeed(false));
  EXPECT_FLOAT_EQ(5.0f, GetCreditsSpeed(true));
  ASSERT_NE(nullptr, GetRunningCredits());
  EXPECT_GT(GetRunningCredits()->GetLineCount(), 5);
  void (*overlay)() = Process_GetOverlayCallback();
  ASSERT_NE(nullptr, overlay);
  auto step = [&](s32 key) {
    const f32 before = GetCreditsScroll();
    if (key) Hold(key);
    Frame();
    overlay();
    return before - GetCreditsScroll();
  };
  const f32 top = GetCreditsScroll();
  EXPECT_FLOAT_EQ(480.0f, top);  // the screen's height: the text starts below it
  EXPECT_FLOAT_EQ(0.5f, step(0));
  EXPECT_FLOAT_EQ(5.0f, step(315));  // Up
  EXPECT_FLOAT_EQ(5.0f, step(0));
  Release(315);
  EXPECT_FLOAT_EQ(0.5f, step(0));
  EXPECT_FLOAT_EQ(-5.5f, step(317));  // Down: backwards
  Release(317);
  for (s32 i = 0; i < 10; ++i) step(0);
  Hold(317);
  for (s32 i = 0; i < 20; ++i) step(0);
  Release(317);
  EXPECT_FLOAT_EQ(top, GetCreditsScroll());  // not below the bottom
}

// On two screens the credits' level without "DnCredits" shows no credits on
// its screen: there is no text to read and the overlay draws nothing.
TEST_F(Screens, CreditsOnTheOtherScreenOfTwoHaveNoText) {
  SetDualScreen(true);
  Process_GetSlot(1)->Init(1);
  Process_SetCurrentScreen(0);
  ASSERT_EQ(1, Go2Level("Menu_Credits", 0, 0, 0.0f));
  for (s32 i = 0; i < 50 && !Process_IsIdle(0); ++i) {
    Process_SetCurrentScreen(0);
    Frame();
  }
  Frames(2);
  EXPECT_EQ(nullptr, GetRunningCredits());
  void (*overlay)() = Process_GetOverlayCallback();
  ASSERT_NE(nullptr, overlay);
  overlay();
  G().UnloadLevel();
  EXPECT_EQ(nullptr, Process_GetOverlayCallback());
  SetDualScreen(false);
}

// The save level: a load whose first pass fails goes to the third name of
// the follow-up list without a second pass.
TEST_F(Screens, FailedFirstLoadPassGoesToTheThirdName) {
  // Slot 0 holds nothing: its load fails. The card is made first.
  boxes_.Set("WII_FIRSTALLOCATION", MSGBOX_CODE_OK);
  boxes_.Set("WII_LOAD_NOT_FOUND", MSGBOX_CODE_OK);
  G().StartSaveProcess(GameState::SAVE_OP_LOAD, "Menu_Title|Room_Romper|Menu_GameStatus|Menu_Slots");
  for (s32 i = 0; i < 600 && LevelName() != "Menu_GameStatus"; ++i) Frame();
  EXPECT_EQ("Menu_GameStatus", LevelName());
  EXPECT_EQ(0, G().IsGameFinished());
}

// Game objects one after the other on one save card.
class SavedScreens : public MenuRig {
 protected:
  std::string CardFolder() override { return card.path; }
  TempDir card;
};

// A loaded game goes on in the room it was saved in: the slot's button
// names the romper room as the load's follow-up, which stands for the
// saved room (the garden, saved by day, opens as the garden). A follow-up
// that names no room is entered as it is.
TEST_F(SavedScreens, ALoadGoesOnInTheRoomItWasSavedIn) {
  boxes_.Set("WII_FIRSTALLOCATION", MSGBOX_CODE_OK);
  boxes_.Set("WII_NEW_SAVE", MSGBOX_CODE_YES);
  const char* const kSlotButton = "Menu_Traits|Room_Romper|Menu_Slots|Menu_Slots";
  struct Case {
    s32 room;
    const char* list;  // the load's follow-up list
    const char* level;
  } const cases[] = {{ROOM_KITCHEN, kSlotButton, "Room_Kitchen"},
                     {ROOM_BATHROOM, kSlotButton, "Room_Bathroom"},
                     {ROOM_BEDROOM, kSlotButton, "Room_Bedroom"},
                     {ROOM_GARDEN, kSlotButton, "Room_Garden"},
                     {ROOM_ROMPER, kSlotButton, "Room_Romper"},
                     {ROOM_KITCHEN, "Menu_Traits|Menu_GameStatus|Menu_Slots|Menu_Slots", "Menu_GameStatus"}};
  auto runUntil = [&](const char* level) {
    for (s32 i = 0; i < 900 && (LevelName() != level || !Process_IsIdle(0)); ++i) Frame();
    return LevelName();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Restart();
    const u8 hour = G().Baby().GetClock().hour;
    ASSERT_TRUE(hour >= 8 && hour <= 17) << "the garden is open by day only";
    G().StartSaveProcess(GameState::SAVE_OP_STARTUP, "Menu_Slots");
    ASSERT_EQ("Menu_Slots", runUntil("Menu_Slots"));
    G().SaveFlow().SetCurrentSlot(1);
    G().Baby().SetName("ANN");
    G().SetRoom(c.room);
    G().StartSaveProcess(GameState::SAVE_OP_SAVE, "Menu_GameStatus");
    ASSERT_EQ("Menu_GameStatus", runUntil("Menu_GameStatus"));

    // A fresh game object: the slots read, the second one's button.
    Restart();
    ASSERT_EQ(ROOM_ROMPER, G().GetRoom());
    G().StartSaveProcess(GameState::SAVE_OP_STARTUP, "Menu_Slots");
    ASSERT_EQ("Menu_Slots", runUntil("Menu_Slots"));
    ASSERT_FALSE(G().SaveFlow().GetHeader(1).empty);
    GameMenuActionTable()[7](nullptr, c.list);
    EXPECT_EQ(c.level, runUntil(c.level));
    EXPECT_EQ(c.room, G().GetRoom());
  }
}

class QuickAction : public MenuRig {
 protected:
  AI_QuickAction* Process() {
    return static_cast<AI_QuickAction*>(AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_QUICK_ACTION));
  }
  std::string State() {
    CBehavior* b = Process_GetBehavior(0);
    return b ? b->GetStateName(b->GetCurrent()) : "";
  }
};

// "handVel" 0.1 drifts the baby 25.6 units a second sideways (its X axis);
// left alone it reaches "deltaFailed" (0.55 m) in some five and a half
// seconds, still in the picture: lost, advice 27 and a failure booked (the
// row's failed time); a tap then goes back to the room. (The baby held and
// pulled back, caught, is played on the launcher by the mini-game tour.)
TEST_F(QuickAction, LeftAloneTheBabyIsLostInThePicture) {
  const MiniGame* row = Minigames::Get(10);
  ASSERT_NE(nullptr, row);
  Enter("MgQA_Romper01");
  Frames(2);
  AI_QuickAction* qa = Process();
  ASSERT_NE(nullptr, qa);
  EXPECT_FLOAT_EQ(25.6f, qa->GetSpeed());
  EXPECT_EQ(0, qa->GetAxis());
  EXPECT_EQ(10, G().GetActivity());
  Actor* baby = G().GetBabyActor();
  ASSERT_NE(nullptr, baby);
  const f32 start = qa->GetPosition();
  Seconds(1.0f);
  EXPECT_NEAR(25.6f, qa->GetPosition() - start, 1.0f);
  const RVector& rest = baby->GetRest().position;
  const RVector& now = baby->GetTransform().transform.position;
  EXPECT_NEAR(std::fabs(qa->GetPosition()), std::fabs(now.x - rest.x), 0.01f);
  Seconds(4.0f);
  EXPECT_EQ("P_AI_QUICKACTION_LOOP", State()) << "lost too soon";
  Seconds(1.0f);
  EXPECT_EQ("P_AI_QUICKACTION_END", State());
  EXPECT_EQ(AI_QuickAction::kAdviceLost, G().GetShownAdvice());
  EXPECT_EQ(static_cast<u32>(row->failedTime), G().GetPendingTime());
  // Still in the picture at its end.
  s32 box[4];
  ASSERT_TRUE(minigame::ScreenBox(baby, box));
  EXPECT_GT(box[2], -320);
  EXPECT_LT(box[0], 320);
  // The ending tap: back to the room.
  Tap(0, 0);
  for (s32 i = 0; i < 200 && LevelName() != "Room_Romper"; ++i) Frame();
  EXPECT_EQ("Room_Romper", LevelName());
}

// A touch that takes the sliding baby holds it until it is let go: the baby
// follows the drag back, however far the touch moves in a frame (a quick
// flick, or a slow frame on a busy machine) and wherever it wanders off the
// baby's outline, and it is caught (advice 28, a success). Taken at every
// point of the baby's middle row that a press takes, and let go half-way,
// the baby slides on again. The balloon says what to do from the start.
TEST_F(QuickAction, AHeldBabyFollowsTheTouchUntilItIsLetGo) {
  struct Case {
    s32 step;    // pixels the touch moves back in a frame
    s32 wander;  // pixels it strays down in a frame, for the first ten
    const char* what;
  } const cases[] = {{3, 0, "slowly"},         {12, 0, "briskly"},           {24, 0, "flicked"},
                     {6, 6, "straying down"}, {12, -9, "straying up, briskly"}};
  // The points of its middle row a press takes, the baby seen after a
  // second's slide.
  auto grab = [this](std::vector<std::array<s32, 2>>* points) {
    Enter("MgQA_Romper01");
    Frames(2);
    Seconds(1.0f);
    Actor* baby = G().GetBabyActor();
    s32 box[4];
    ASSERT_NE(nullptr, baby);
    ASSERT_TRUE(minigame::ScreenBox(baby, box));
    const s32 y = (box[1] + box[3]) / 2;
    for (s32 x = box[0]; x <= box[2]; x += 6) {
      const s32 point[2] = {x, y};
      if (GameTouch::HitsPoint(baby, point)) points->push_back({x, y});
    }
  };
  std::vector<std::array<s32, 2>> points;
  ASSERT_NO_FATAL_FAILURE(grab(&points));
  ASSERT_GE(points.size(), 3u) << "the baby's middle row takes hardly any press";
  EXPECT_EQ(AI_QuickAction::kAdviceStart, G().GetShownAdvice());
  EXPECT_STREQ("Catch the baby before it slides away: hold it and pull it back.", minigame::ShownAdviceText());

  for (const Case& c : cases) {
    for (size_t k = 0; k < points.size(); ++k) {
      std::vector<std::array<s32, 2>> again;
      ASSERT_NO_FATAL_FAILURE(grab(&again));
      if (k >= again.size()) break;
      const std::array<s32, 2> p = again[k];
      SCOPED_TRACE(testing::Message() << c.what << ", taken at " << p[0] << " " << p[1]);
      Mouse(p[0], p[1], true);
      Frame();
      ASSERT_EQ("P_AI_QUICKACTION_MOVEHAND", State());
      s32 moves = 0, x = p[0], y = p[1];
      while (State() == "P_AI_QUICKACTION_MOVEHAND" && moves < 400 / c.step) {
        ++moves;
        x -= c.step;
        if (moves <= 10) y -= c.wander;
        Mouse(x, y, true);
        Frame();
      }
      EXPECT_EQ("P_AI_QUICKACTION_END", State()) << "let go after " << moves << " moves";
      EXPECT_EQ(AI_QuickAction::kAdviceCaught, G().GetShownAdvice());
      Mouse(x, y, false);
      Frame();
    }
  }

  // Let go half-way: the baby slides on from where it was left.
  points.clear();
  ASSERT_NO_FATAL_FAILURE(grab(&points));
  ASSERT_FALSE(points.empty());
  AI_QuickAction* qa = Process();
  ASSERT_NE(nullptr, qa);
  Mouse(points[0][0], points[0][1], true);
  Frame();
  for (s32 i = 1; i <= 5; ++i) {
    Mouse(points[0][0] - 4 * i, points[0][1], true);
    Frame();
  }
  ASSERT_EQ("P_AI_QUICKACTION_MOVEHAND", State());
  const f32 held = qa->GetPosition();
  EXPECT_LT(held, 25.0f) << "the drag pulled it back";
  Mouse(points[0][0] - 20, points[0][1], false);
  Frame();
  EXPECT_EQ("P_AI_QUICKACTION_LOOP", State());
  const f32 left = qa->GetPosition();
  EXPECT_FLOAT_EQ(held, left);
  Seconds(0.5f);
  EXPECT_NEAR(left + 12.8f, qa->GetPosition(), 0.1f);
}

// "axis" below 0 reads as 0 (the baby's X axis), above 2 as 2; a negative
// "handVel" drifts the other way.
TEST_F(QuickAction, AxisOutsideItsRangeIsHeldToIt) {
  struct Case {
    const char* level;
    s32 axis;
  } const cases[] = {{"T_QaAxisBelow", 0}, {"T_QaAxisAbove", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Enter(c.level);
    // A test level is no baby level: its first baby is made the game's.
    G().SetBabyActor(Pool()->FindFirstByClass(CLASS_ENTITY));
    Frames(2);
    AI_QuickAction* qa =
        static_cast<AI_QuickAction*>(AI_Process::OfScreen(PROCESS_SELECT_CURRENT, PROCESS_QUICK_ACTION));
    ASSERT_NE(nullptr, qa);
    EXPECT_EQ(c.axis, qa->GetAxis());
    EXPECT_FLOAT_EQ(-64.0f, qa->GetSpeed());
    const f32 start = qa->GetPosition();
    Seconds(1.0f);
    EXPECT_NEAR(-64.0f, qa->GetPosition() - start, 1.2f);
    Actor* baby = G().GetBabyActor();
    ASSERT_NE(nullptr, baby);
    const RVector& rest = baby->GetRest().position;
    const RVector& now = baby->GetTransform().transform.position;
    const f32 moved[3] = {now.x - rest.x, now.y - rest.y, now.z - rest.z};
    for (s32 i = 0; i < 3; ++i) EXPECT_NEAR(i == c.axis ? qa->GetPosition() : 0.0f, moved[i], 0.01f) << i;
  }
}

// "TestAnim": the zoom stays within 51.2 .. 6400 however long R or L is held;
// only menus, cameras and the baby stay active; a level without an entity
// is logged and the process stops.
TEST_F(Screens, TestAnimZoomsWithinItsLimits) {
  Enter("TestAnim");
  Frames(2);
  View& view = BlueRoses::GetCamera();
  EXPECT_FLOAT_EQ(1280.0f, view.data.dolly);
  Hold('S');  // R
  Seconds(20.0f);
  Release('S');
  EXPECT_FLOAT_EQ(kTestAnimFarthest, view.data.dolly);
  Hold('A');  // L
  Seconds(20.0f);
  Release('A');
  EXPECT_FLOAT_EQ(kTestAnimNearest, view.data.dolly);
  ASSERT_NE(nullptr, G().GetBabyActor());
  // The viewer's baby is on the test bench ("Baby TestAnim").
  EXPECT_EQ(0u, StateOf(G().GetBabyActor()).rfind("AI_BABY_ANIMTEST_", 0)) << StateOf(G().GetBabyActor());

  // The view follows the game's baby: a baby the level's load puts in place
  // of the actor taken first (which it deletes) becomes the view's target.
  EXPECT_EQ(G().GetBabyActor()->GetTransform().world.t, view.targetPosition);
  Actor* other = Pool()->CreateDefaultActor(CLASS_ENTITY);
  ASSERT_NE(nullptr, other);
  G().SetBabyActor(other);
  Frame();
  EXPECT_EQ(other->GetTransform().world.t, view.targetPosition);

  LogRecorder log;
  Enter("T_TestAnimEmpty");
  Frames(2);
  EXPECT_TRUE(log.Contains("Process TestAnim need an actor enemy!", 'E'));
  EXPECT_FALSE(Process_GetBehavior(0)->IsRunning());
}

// "Test" on the content's level reads the rows of "MGC5_Moves": each move's
// value is the "Value" of the kind its link names (by the kind's "Id"), the
// other keys as the row holds them.
TEST_F(Screens, TheTestLevelReadsTheMovesTable) {
  LogRecorder log;
  Enter("Test");
  Frames(2);
  for (const LogRecord& r : log.records()) EXPECT_NE('E', r.severity) << r.text;
  const Array<InnerDBMoves, 4>* moves = GetTestMoves();
  ASSERT_NE(nullptr, moves);
  ASSERT_EQ(4, moves->Count());
  struct Row {
    s32 moves, id, first, last, direction, from, to;
    const char* sound;
  } const rows[] = {{10, 0, 0, 1, 1, 0, 30, "mg_click"},
                    {20, 1, 1, 2, 1, 31, 60, "mg_click"},
                    {40, 2, 2, 3, -1, 61, 90, "mg_chop"},
                    {20, 3, 3, 0, -1, 91, 120, "mg_chop"}};
  for (s32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const InnerDBMoves& m = (*moves)[i];
    const Row& r = rows[i];
    EXPECT_EQ(r.moves, m.moves);
    EXPECT_EQ(r.id, m.id);
    EXPECT_EQ(r.first, m.firstCheckPoint);
    EXPECT_EQ(r.last, m.lastCheckPoint);
    EXPECT_EQ(r.direction, m.direction);
    EXPECT_EQ(r.from, m.firstFrame);
    EXPECT_EQ(r.to, m.lastFrame);
    EXPECT_STREQ(r.sound, m.sound.GetName());
  }
}

}  // namespace
