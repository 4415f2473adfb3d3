// The trait menus under "Sel-Racial Traits" and the indicators (clock,
// gender, the garden's hours, the full inventory) on the test levels.
#include <string>

#include <gtest/gtest.h>

#include "game/behaviours/EntryProcesses.h"
#include "tests/game/MenuRig.h"
#include "tests/support/Recorders.h"

namespace {

class Traits : public menurig::MenuRig {
 protected:
  void SetUp() override {
    MenuRig::SetUp();
    Record();
  }
  // The trait menu of a MenuID (-1 .. 7) and its place; 8 the confirm menu.
  static u32 IdOf(s32 menuId) { return static_cast<u32>(menuId + 2); }
  static s32 XOf(s32 menuId) { return -280 + 62 * (menuId + 1); }
  void TapTrait(s32 menuId) {
    if (menuId == 8)
      Tap(0, -150);
    else
      Tap(XOf(menuId), 0);
    Frame();
  }
};

// A hair colour is locked (option 0, disabled, touches ignored) while its
// parent's ethnicity is not 0; ethnicity option 4 is stored as 3; back at 0
// the hair menu takes touches again. Menu 5 and 4 do the same for parent A.
TEST_F(Traits, HairLocksWhileEthnicityIsNotTheFirstAndOptionFourIsThree) {
  Enter("T_Traits");
  Frames(2);
  AI_RacialTraits* traits = RacialTraitsOfScreen();
  ASSERT_NE(nullptr, traits);
  struct Case {
    s32 ethnicityMenu, hairMenu;
    bool parentB;
  } const cases[] = {{0, 1, true}, {4, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ethnicityMenu);
    const auto& parent = [&]() -> const BabyBody::Traits& { return c.parentB ? traits->ParentB() : traits->ParentA(); };
    TapTrait(c.hairMenu);
    EXPECT_EQ(1, parent().hair);
    TapTrait(c.ethnicityMenu);
    EXPECT_EQ(1, parent().ethnicity);
    Frame();
    Menu* hair = MenuOf(IdOf(c.hairMenu));
    EXPECT_EQ(0, hair->GetOption());
    EXPECT_EQ(MENU_LOOK_DISABLED, hair->GetImageState());
    TapTrait(c.hairMenu);
    EXPECT_EQ(0, hair->GetOption());
    EXPECT_EQ(1, parent().hair);  // the touch changed nothing
    for (s32 expect : {2, 3, 3}) {  // options 2, 3 and 4 (stored 3)
      TapTrait(c.ethnicityMenu);
      EXPECT_EQ(expect, parent().ethnicity);
    }
    EXPECT_EQ(4, MenuOf(IdOf(c.ethnicityMenu))->GetOption());
    TapTrait(c.ethnicityMenu);  // wraps to 0: unlocked
    EXPECT_EQ(0, parent().ethnicity);
    TapTrait(c.hairMenu);
    EXPECT_EQ(1, hair->GetOption());
    EXPECT_EQ(1, parent().hair);
  }
}

// The confirm menu creates the baby on every touch and queues its action
// only when none is pending on its screen.
TEST_F(Traits, ConfirmCreatesTheBabyAndQueuesWhenNothingIsPending) {
  Enter("T_Traits");
  Frames(2);
  G().SetRoom(ROOM_GARDEN);
  TapTrait(8);
  EXPECT_EQ(ROOM_ROMPER, G().GetRawRoom());  // a new baby starts in the romper room
  ASSERT_EQ(1u, rec_.actions.size());
  EXPECT_EQ("made", rec_.actions[0].params);
  // Again, with an action pending when the touch is seen.
  G().SetRoom(ROOM_GARDEN);
  Mouse(0, -150, true);
  Frame();
  Props()->QueueAction(0, nullptr, "pending", false);
  Frame();
  Mouse(0, -150, false);
  Frames(2);
  EXPECT_EQ(ROOM_ROMPER, G().GetRawRoom());
  ASSERT_EQ(2u, rec_.actions.size());
  EXPECT_EQ("pending", rec_.actions[1].params);
}

// Options outside a trait's range are refused and logged with the MenuID;
// MenuIDs outside -1..7 create the baby; the process answers only its kind.
TEST_F(Traits, OptionsOutsideTheirRangeAreRefused) {
  Enter("T_Traits");
  Frames(2);
  AI_RacialTraits* traits = RacialTraitsOfScreen();
  ASSERT_NE(nullptr, traits);
  struct Case {
    s32 menuId, option;
    bool taken;
  } const cases[] = {{-1, 1, true}, {-1, 2, false}, {0, 4, true},  {0, 5, false}, {1, 3, true},
                     {2, 2, true},  {2, 3, false},  {3, 4, false}, {7, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.menuId) + " " + std::to_string(c.option));
    LogRecorder log;
    EXPECT_EQ(0, traits->SetParentTrait(c.menuId, c.option));
    EXPECT_EQ(!c.taken, log.Contains("option " + std::to_string(c.option) + " of MenuID " + std::to_string(c.menuId),
                                     'E'));
  }
  EXPECT_EQ(1, traits->ParentB().gender);
  EXPECT_EQ(3, traits->ParentB().ethnicity);
  EXPECT_EQ(2, traits->ParentB().fourth);
  G().SetRoom(ROOM_GARDEN);
  EXPECT_EQ(1, traits->SetParentTrait(-2, 0));
  EXPECT_EQ(ROOM_ROMPER, G().GetRawRoom());
  Enter("T_Buttons");
  EXPECT_EQ(nullptr, RacialTraitsOfScreen());
}

class Indicators : public menurig::MenuRig {
 protected:
  // The baby's clock moved forward to the hour and minute (the next day
  // when it has passed).
  void ClockTo(s32 hour, s32 minute) {
    const s32 now = G().Baby().GetTimeOfDay();
    s32 target = hour * 3600 + minute * 60;
    if (target <= now) target += 86400;
    G().Baby().AddSeconds(static_cast<u32>(target - now));
    ASSERT_EQ(hour, G().Baby().GetClock().hour);
    ASSERT_EQ(minute, G().Baby().GetClock().minute);
  }
};

// "Indicator am pm" selected from 19:00 to midnight.
TEST_F(Indicators, AmPmChangesAtNineteenAndAtMidnight) {
  Enter("T_Indicators");
  struct Case {
    s32 hour, minute;
    s8 look;
  } const cases[] = {{18, 59, MENU_LOOK_NORMAL}, {19, 0, MENU_LOOK_SELECTED}, {23, 59, MENU_LOOK_SELECTED},
                     {0, 0, MENU_LOOK_NORMAL},   {12, 0, MENU_LOOK_NORMAL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
    ClockTo(c.hour, c.minute);
    Frame();
    EXPECT_EQ(c.look, MenuOf(1)->GetImageState());
  }
}

// "Indicator Gender" and "SeeIfInvIsFull".
TEST_F(Indicators, GenderAndFullInventory) {
  Enter("T_Indicators");
  for (u8 gender : {0, 1}) {
    BabyBody::Traits t = G().Baby().Body().GetTraits();
    t.gender = gender;
    G().Baby().Body().SetTraits(t);
    Frame();
    EXPECT_EQ(gender ? MENU_LOOK_SELECTED : MENU_LOOK_NORMAL, MenuOf(2)->GetImageState());
  }
  Inventory& inventory = G().GetInventory();
  while (inventory.GetCount() < Inventory::kEntries - 1) ASSERT_NE(nullptr, inventory.AddEntry());
  Frame();
  EXPECT_TRUE(MenuOf(5)->GetFlags() & ACTOR_HIDDEN);
  ASSERT_NE(nullptr, inventory.AddEntry());
  Frame();
  EXPECT_FALSE(MenuOf(5)->GetFlags() & ACTOR_HIDDEN);
}

// "Disable Garden" decides on its first frame: entered at 17:59 the garden
// stays open after 18:00; entered at 18:00 the garden button stays stopped
// until the level is loaded again.
TEST_F(Indicators, DisableGardenDecidesOnItsFirstFrame) {
  ClockTo(17, 59);
  Enter("T_Indicators");
  Frames(2);
  EXPECT_FALSE(MenuOf(4)->IsActive());
  ClockTo(18, 0);
  Frames(2);
  EXPECT_TRUE(MenuOf(3)->GetBehavior()->IsRunning());
  Enter("T_Buttons");
  Enter("T_Indicators");
  Frames(2);
  EXPECT_FALSE(MenuOf(4)->GetBehavior()->IsRunning());
  EXPECT_FALSE(MenuOf(3)->GetBehavior()->IsRunning());
  ClockTo(9, 0);
  Frames(2);
  EXPECT_FALSE(MenuOf(3)->GetBehavior()->IsRunning());
}

}  // namespace
