// The game's button and pointer menu behaviours on the test levels "T_*"
// of the game test root, with entry 0 of the callback tables recorded.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "game/behaviours/MenuTerms.h"
#include "tests/game/MenuRig.h"
#include "tests/support/Recorders.h"

namespace {

using menurig::kKeyA;
using menurig::kKeyB;
constexpr s32 kKeyX = 'C';  // the pad's X button: the action button's mask

class MenuButtons : public menurig::MenuRig {
 protected:
  void SetUp() override {
    MenuRig::SetUp();
    Record();
  }
  std::vector<std::string> Params() const {
    std::vector<std::string> out;
    for (const auto& c : rec_.actions) out.push_back(c.params);
    return out;
  }
};

// "ActionButton+OnChange": the buttons newly pressed together must be the
// selection mask exactly; the action runs the frame after the press; its
// MenuID goes to the advice on its channel; an action pending on the screen
// is left as it is.
TEST_F(MenuButtons, ActionButtonTakesItsMaskExactlyAndLeavesAPendingAction) {
  Enter("T_Buttons");
  Frames(3);
  Menu* button = MenuOf(1);
  Menu* advice = MenuOf(2);
  ASSERT_NE(nullptr, button);
  EXPECT_EQ("AI_MENUACTCHG_RELEASED", StateOf(button));
  const s32 changes = rec_.changes;
  Frame();
  EXPECT_GT(rec_.changes, changes);  // the change callback every frame

  Press({kKeyX, kKeyB});  // two buttons on a one-button mask
  Frames(3);
  EXPECT_TRUE(rec_.actions.empty());
  EXPECT_EQ(0, advice->GetOption());

  Press({kKeyX});
  const s32 pressed = rec_.frame;
  Frames(2);
  ASSERT_EQ(1u, rec_.actions.size());
  EXPECT_EQ("act", rec_.actions[0].params);
  EXPECT_EQ(pressed + 1, rec_.actions[0].frame);
  EXPECT_EQ(button, rec_.actions[0].menu);
  EXPECT_EQ(1, advice->GetOption());  // MenuID 1 arrived on the channel

  // An action pending when the button queues: the button queues nothing.
  rec_.actions.clear();
  Press({kKeyX});
  Props()->QueueAction(0, nullptr, "pending", false);
  Frames(2);
  EXPECT_EQ(std::vector<std::string>{"pending"}, Params());
}

// A disabled action button (its disable callback answers 1) shows its
// disabled look and takes no press; enabled again, it takes the next one.
TEST_F(MenuButtons, DisabledActionButtonRefusesPresses) {
  Enter("T_Buttons");
  Frames(2);
  Menu* button = MenuOf(1);
  rec_.disabled = 1;
  Frame();
  EXPECT_EQ(MENU_LOOK_DISABLED, button->GetImageState());
  Press({kKeyX});
  Frames(2);
  EXPECT_TRUE(rec_.actions.empty());
  rec_.disabled = 0;
  Frame();
  EXPECT_EQ(MENU_LOOK_NORMAL, button->GetImageState());
  Press({kKeyX});
  Frames(2);
  EXPECT_EQ(std::vector<std::string>{"act"}, Params());
}

// "OnTouchPress": press and release reach the value callback as (1, 0) and
// (0, 0); without "OnValue" the button never leaves its normal state; a
// confirm callback answering 0 keeps it there on every touch.
TEST_F(MenuButtons, OnTouchPressReportsPressAndReleaseThroughItsValue) {
  struct Case {
    u32 id;
    s32 x;
    s32 confirm;
    bool reports;
  } const cases[] = {{3, 200, 1, true}, {4, -200, 1, false}, {3, 200, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("menu " + std::to_string(c.id) + " confirm " + std::to_string(c.confirm));
    Enter("T_Buttons");
    Frames(2);
    rec_.confirmAnswer = c.confirm;
    const s32 confirms = rec_.confirms;
    Menu* m = MenuOf(c.id);
    rec_.values.clear();
    for (s32 tap = 0; tap < 2; ++tap) {
      Mouse(c.x, 0, true);
      Frames(2);
      EXPECT_EQ(c.reports ? "AI_MENU_ONTOUCHPRESS_PRESSED" : "AI_MENU_ONTOUCHPRESS_NORMAL", StateOf(m));
      EXPECT_EQ(c.reports ? MENU_LOOK_SELECTED : MENU_LOOK_NORMAL, m->GetImageState());
      Mouse(c.x, 0, false);
      Frames(2);
      EXPECT_EQ("AI_MENU_ONTOUCHPRESS_NORMAL", StateOf(m));
    }
    // The list voice of the level asks with (0, 7) every frame: the hold
    // button's calls are the others.
    rec_.values.erase(std::remove(rec_.values.begin(), rec_.values.end(), std::make_pair(0.0f, 7.0f)),
                      rec_.values.end());
    if (c.reports) {
      ASSERT_EQ(4u, rec_.values.size());
      EXPECT_EQ(std::make_pair(1.0f, 0.0f), rec_.values[0]);
      EXPECT_EQ(std::make_pair(0.0f, 0.0f), rec_.values[1]);
    } else {
      EXPECT_TRUE(rec_.values.empty());
    }
    // Only a menu with "OnValue" asks its confirmation, once a touch.
    EXPECT_EQ(c.id == 3 ? 2 : 0, rec_.confirms - confirms);
  }
}

// "OnTouchExecuteOnAction": a touch anywhere on the screen runs the action at
// once, and its release runs it again: two calls a tap.
TEST_F(MenuButtons, TouchExecuteRunsItsActionTwiceATapAnywhere) {
  Enter("T_Execute");
  Frames(2);
  Tap(-250, -200);  // far from the menu
  Frames(2);
  EXPECT_EQ((std::vector<std::string>{"tap", "tap"}), Params());
  Tap(0, 100);
  EXPECT_EQ(4u, rec_.actions.size());
}

// "SelButton+OnChange": the selected voice's value callback (MenuID,
// "ExtraValue") moves the screen's current voice; the voice then selected
// fires on A and asks the screen to leave.
TEST_F(MenuButtons, ListVoiceValueMovesTheCurrentVoice) {
  Enter("T_Buttons");
  Frames(3);
  Menu* first = MenuOf(5);
  Menu* second = MenuOf(6);
  EXPECT_EQ("AI_MENUSELCHG_SELECTED", StateOf(first));
  EXPECT_EQ("AI_MENUSELCHG_DESELECTED", StateOf(second));
  ASSERT_FALSE(rec_.values.empty());
  EXPECT_EQ(std::make_pair(0.0f, 7.0f), rec_.values.back());
  rec_.value = 1.0f;  // the callback names voice 1
  Frames(3);
  EXPECT_EQ(1, Props()->GetConfirmedVoice());
  EXPECT_EQ("AI_MENUSELCHG_DESELECTED", StateOf(first));
  EXPECT_EQ("AI_MENUSELCHG_SELECTED", StateOf(second));
  Press({kKeyA});
  Frames(2);
  EXPECT_EQ(std::vector<std::string>{"voice1"}, Params());
  EXPECT_TRUE(Props()->GetExitRequest());
}

// Markers: the change callback every frame; a menu hidden at start stays
// hidden while its parent shows; a follower stays parked until its parent is
// selected and then follows the touch.
TEST_F(MenuButtons, MarkersHiddenMenusAndFollowers) {
  Enter("T_Buttons");
  Frames(2);
  EXPECT_EQ("AI_MarkerOnChange_LOOP", StateOf(MenuOf(7)));
  EXPECT_TRUE(MenuOf(8)->GetFlags() & ACTOR_HIDDEN);
  Menu* follower = MenuOf(9);
  EXPECT_EQ("AI_MENUFOLLOWTP_WAIT", StateOf(follower));
  // A touch held on the action button selects it: the follower follows.
  Mouse(0, 0, true);
  Frames(2);
  EXPECT_EQ("AI_MENUFOLLOWTP_LOOP", StateOf(follower));
  Mouse(20, 10, true);
  Frame();
  s32 at[2];
  follower->GetTransform().GetScreenPos(at);
  EXPECT_EQ(20, at[0]);
  EXPECT_EQ(10, at[1]);
  Mouse(20, 10, false);
  Frames(4);
  EXPECT_EQ("AI_MENUFOLLOWTP_WAIT", StateOf(follower));
}

// "AiWiiGamePointer": at the pointer plus its offsets; hidden for exactly one
// frame after GamePointerVisible was cleared, every frame while the system
// state code is 10, and every frame while a touch is held (the invisible
// menu clears the flag).
TEST_F(MenuButtons, PointerHidesOneFrameAfterAClearAndInTheSaveFlow) {
  Enter("T_Pointer");
  Mouse(40, 30, false);
  Frames(2);
  Menu* pointer = MenuOf(1);
  auto shown = [&] { return !(pointer->GetFlags() & ACTOR_HIDDEN); };
  EXPECT_TRUE(shown());
  s32 at[2];
  pointer->GetTransform().GetScreenPos(at);
  EXPECT_EQ(45, at[0]);
  EXPECT_EQ(25, at[1]);
  menuterms::SetGamePointerVisible(0);
  Frame();
  EXPECT_FALSE(shown());
  Frame();
  EXPECT_TRUE(shown());
  SetSystemState(10);
  Frames(3);
  EXPECT_FALSE(shown());
  SetSystemState(0);
  Frame();
  EXPECT_TRUE(shown());
  Mouse(40, 30, true);
  Frames(3);
  EXPECT_FALSE(shown());
  Mouse(40, 30, false);
  Frames(2);
  EXPECT_TRUE(shown());
}

// A pointer of a pad that does not exist is told once and stays hidden.
TEST_F(MenuButtons, PointerOfAMissingPadIsLoggedOnceAndHidden) {
  LogRecorder log;
  Enter("T_PointerNoPad");
  Frames(5);
  EXPECT_TRUE(MenuOf(1)->GetFlags() & ACTOR_HIDDEN);
  s32 told = 0;
  for (const LogRecord& r : log.records())
    if (r.text.find("AiWiiGamePointer: no pad 3") != std::string::npos) ++told;
  EXPECT_EQ(1, told);
}

}  // namespace
