// Message boxes on one screen: the code a touched button gives, which box
// runs and which is drawn by priority and mode, the two flags the level
// process reads, boxes of one GUI each with their own texts, and GUIs that
// cannot be read.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/RFile.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/EngineAIs.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/LevelProcess.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MsgBoxMgr.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "tests/scene/GameInfoTestKit.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/Recorders.h"

namespace {

using gametest::Steps;

constexpr f32 kDt = 1.0f / 64.0f;

// Buttons without behaviours: a test gives them their look and touch.
constexpr const char* kButtons =
    "[LEVEL]\nint N_Menu = 7\n"
    "[Menu_0]\nid _id = 1\nname Name = backdrop\nu8 OptNum = 1\n"
    "[Menu_1]\nid _id = 2\nname Name = btn_ok\n"
    "[Menu_2]\nid _id = 3\nname Name = btn_yes\n"
    "[Menu_3]\nid _id = 4\nname Name = btn_no\n"
    "[Menu_4]\nid _id = 5\nname Name = btn_cancel\n"
    "[Menu_5]\nid _id = 6\nname Name = btn_retry\n"
    "[Menu_6]\nid _id = 7\nname Name = btn_help\n";

// A box whose one actor counts its steps (under id 50), and a button that
// is a voice of a left/right list.
constexpr const char* kCounting =
    "[LEVEL]\nint N_Generic = 1\nint N_Menu = 2\n"
    "[Generic_0]\nid _id = 50\nname bhv = AI_Count\n"
    "[Menu_0]\nid _id = 1\nname Name = backdrop\nu8 OptNum = 1\n"
    "[Menu_1]\nid _id = 2\nname Name = btn_yes\nname bhv = menuAI_LeftRight\ns8 MenuID = 0\n";

// The level under the boxes: one counting actor (id 1).
constexpr const char* kLevel = "[LEVEL]\nint N_Generic = 1\n[Generic_0]\nid _id = 1\nname bhv = AI_Count\n";

class MsgBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterMenuAIs();
    gametest::RegisterCounters();
    root_.AddLevel("Buttons", kButtons);
    root_.AddLevel("Counting", kCounting);
    root_.AddLevel("Under", kLevel);
    for (const char* gui : {"Buttons", "Counting"}) ASSERT_NE(MsgBoxMgr::LoadGUI(gui), nullptr) << gui;
  }
  void TearDown() override { MsgBoxMgr::UnloadGUIs(); }

  static Menu* Button(MsgBox* box, const char* name) {
    return Menu_Cast(box->GetPool()->FindByName(Hash(name)));
  }
  // Every menu of the box untouched in its normal look, its pointer updates
  // off so that only the test sets its bits.
  static void Untouch(MsgBox* box) {
    for (Actor* a = box->GetPool()->GetFirstActor(); a; a = NodePool::GetNextActor(a)) {
      if (Menu* m = Menu_Cast(a)) {
        m->SetPointerBits(MENU_PTR_OFF);
        m->SetImageState(MENU_LOOK_NORMAL);
      }
    }
  }

  scenetest::CleanRegistry registry_;
  scenetest::FrameTime dt_{kDt};
  gametest::LevelRoot root_;
  gametest::Screens screens_;
};

TEST_F(MsgBoxes, ATouchedButtonGivesItsCodeOnlyInItsSelectedLook) {
  MsgBox* box = MsgBoxMgr::Add("MSG_QUIT", "Buttons", 1);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetCode(), MSGBOX_CODE_OPENED);
  EXPECT_EQ(box->GetTextId(), Hash("MSG_QUIT"));
  Untouch(box);
  MsgBoxMgr::Update();
  EXPECT_EQ(box->GetCode(), MSGBOX_CODE_BUSY);  // nothing touched

  const struct {
    const char* button;
    s8 look;
    s32 code;
  } cases[] = {
      {"btn_ok", MENU_LOOK_SELECTED, MSGBOX_CODE_OK},
      {"btn_yes", MENU_LOOK_SELECTED, MSGBOX_CODE_YES},
      {"btn_no", MENU_LOOK_SELECTED, MSGBOX_CODE_NO},
      {"btn_cancel", MENU_LOOK_SELECTED, MSGBOX_CODE_CANCEL},
      {"btn_retry", MENU_LOOK_SELECTED, MSGBOX_CODE_RETRY},
      {"btn_help", MENU_LOOK_SELECTED, MSGBOX_CODE_OTHER},
      {"backdrop", MENU_LOOK_SELECTED, MSGBOX_CODE_OTHER},
      {"btn_retry", MENU_LOOK_NORMAL, MSGBOX_CODE_BUSY},
      {"btn_yes", MENU_LOOK_DISABLED, MSGBOX_CODE_BUSY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " look " + std::to_string(c.look));
    Untouch(box);
    Menu* button = Button(box, c.button);
    ASSERT_NE(button, nullptr);
    button->SetImageState(c.look);
    button->SetPointerBits(MENU_PTR_OFF | MENU_PTR_OVER | MENU_PTR_TOUCH_DOWN);  // the touch went down on it
    MsgBoxMgr::Update();
    EXPECT_EQ(box->GetCode(), c.code);
  }
  // Held, not new: busy again.
  Untouch(box);
  MsgBoxMgr::Update();
  EXPECT_EQ(box->GetCode(), MSGBOX_CODE_BUSY);
}

// Only the box of highest priority runs; every shown box is drawn, the
// highest last; one left at mode 0 runs but is not drawn.
TEST_F(MsgBoxes, TheHighestBoxRunsAndEveryShownBoxIsDrawnLowestFirst) {
  MsgBox* high = MsgBoxMgr::Add("MSG_SAVED", "Buttons", 3);
  MsgBox* low = MsgBoxMgr::Add("MSG_QUIT", "Counting", 1);
  ASSERT_NE(high, nullptr);
  ASSERT_NE(low, nullptr);
  ASSERT_EQ(MsgBoxMgr::GetOpenCount(), 2u);
  EXPECT_EQ(MsgBoxMgr::GetBox(0), low);  // drawn first
  EXPECT_EQ(MsgBoxMgr::GetBox(1), high);
  Steps().clear();
  MsgBoxMgr::Update();
  EXPECT_EQ(high->GetCode(), MSGBOX_CODE_BUSY);
  EXPECT_EQ(low->GetCode(), MSGBOX_CODE_OPENED);  // not run
  EXPECT_EQ(Steps()[50], 0);

  // Mode 0: run, not drawn.
  MsgBoxMgr::Draw();
  EXPECT_EQ(MsgBoxMgr::GetDrawCount(), 0u);
  high->SetMode(MSGBOX_SHOWN);
  MsgBoxMgr::Draw();
  EXPECT_EQ(MsgBoxMgr::GetDrawCount(), 1u);

  // A later box of the same priority ranks above the earlier.
  MsgBox* same = MsgBoxMgr::Add("MSG_RETRY", "Buttons", 3);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(MsgBoxMgr::GetBox(2), same);
  MsgBoxMgr::Update();
  EXPECT_EQ(same->GetCode(), MSGBOX_CODE_BUSY);

  // Once the two at 3 have gone, the box at 1 runs again, its actors with it.
  high->RequestClose();
  same->RequestClose();
  MsgBoxMgr::Update();
  EXPECT_EQ(MsgBoxMgr::GetOpenCount(), 1u);
  EXPECT_EQ(low->GetCode(), MSGBOX_CODE_BUSY);
  EXPECT_EQ(Steps()[50], 1);
}

// The modal hold follows the box that runs; closing the last box clears
// both flags in the same update.
TEST_F(MsgBoxes, TheFlagsFollowTheBoxThatRunsAndGoWithTheLastBox) {
  const struct {
    u8 lowMode, highMode;
    bool modal;
  } cases[] = {
      {MSGBOX_SHOWN, MSGBOX_SHOWN, false},
      {MSGBOX_MODAL, MSGBOX_SHOWN, false},
      {MSGBOX_SHOWN, MSGBOX_MODAL, true},
      {MSGBOX_CLOSED, MSGBOX_MODAL, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lowMode) + "/" + std::to_string(c.highMode));
    MsgBox* low = MsgBoxMgr::Add("MSG_QUIT", "Buttons", 1);
    MsgBox* high = MsgBoxMgr::Add("MSG_SAVED", "Counting", 2);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    low->SetMode(c.lowMode);
    high->SetMode(c.highMode);
    MsgBoxMgr::Update();
    EXPECT_TRUE(MsgBoxMgr::IsOpen());
    EXPECT_EQ(MsgBoxMgr::IsModal(), c.modal);
    // The low box alone: its own mode decides.
    high->RequestClose();
    MsgBoxMgr::Update();
    EXPECT_EQ(MsgBoxMgr::IsModal(), c.lowMode == MSGBOX_MODAL);
    low->RequestClose();
    MsgBoxMgr::Update();
    EXPECT_FALSE(MsgBoxMgr::IsOpen());
    EXPECT_FALSE(MsgBoxMgr::IsModal());
    EXPECT_EQ(MsgBoxMgr::GetOpenCount(), 0u);
  }
}

// A modal box stops the level's actors and behaviour; a shown one lets
// them run beside the box's own actors.
TEST_F(MsgBoxes, AModalBoxStopsTheLevelsActors) {
  GameInfo game;
  ASSERT_EQ(Go2Level("Under", 0, 0, 0.0f), 1);
  for (u8 mode : {MSGBOX_SHOWN, MSGBOX_MODAL}) {
    SCOPED_TRACE(static_cast<int>(mode));
    MsgBox* box = MsgBoxMgr::Add("MSG_QUIT", "Counting", 1);
    ASSERT_NE(box, nullptr);
    box->SetMode(mode);
    Steps().clear();
    for (s32 i = 0; i < 3; ++i) GenericProcess_Update();
    EXPECT_EQ(Steps()[1], mode == MSGBOX_MODAL ? 0 : 3);  // the level's actor
    EXPECT_EQ(Steps()[50], 3);                              // the box's
    box->RequestClose();
    GenericProcess_Update();
    EXPECT_FALSE(MsgBoxMgr::IsOpen());
    EXPECT_EQ(Steps()[1], mode == MSGBOX_MODAL ? 1 : 4);  // free again
  }
}

// The second box of a GUI held by an open box gets its own actors: the
// first keeps its text and its buttons' states.
TEST_F(MsgBoxes, TwoBoxesOfOneGUIKeepTheirTexts) {
  NodePool* guiPool = MsgBoxMgr::GetGUIPool(MsgBoxMgr::FindGUI("Counting"));
  MsgBox* first = MsgBoxMgr::Add("MSG_QUIT", "Counting", 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetPool(), guiPool);
  for (s32 i = 0; i < 3; ++i) MsgBoxMgr::Update();
  Menu* yes1 = Button(first, "btn_yes");
  ASSERT_NE(yes1, nullptr);
  const u8 state = yes1->GetBehavior()->GetCurrent();
  EXPECT_GE(state, 2);  // entered

  MsgBox* second = MsgBoxMgr::Add("MSG_SAVED", "Counting", 1);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->GetPool(), guiPool);
  EXPECT_STREQ(Button(first, "backdrop")->GetMenuTemplate()->GetText(), "MSG_QUIT");
  EXPECT_STREQ(Button(second, "backdrop")->GetMenuTemplate()->GetText(), "MSG_SAVED");
  EXPECT_EQ(yes1->GetBehavior()->GetCurrent(), state);  // not started again

  // The first box closed, a third one takes the GUI's own pool again.
  first->RequestClose();
  MsgBoxMgr::Update();
  MsgBox* third = MsgBoxMgr::Add("MSG_RETRY", "Counting", 1);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->GetPool(), guiPool);
  EXPECT_STREQ(Button(second, "backdrop")->GetMenuTemplate()->GetText(), "MSG_SAVED");
}

TEST_F(MsgBoxes, AGUIThatCannotBeReadIsNotMadeAndOpensNothing) {
  scenetest::WriteFile(root_.Dir().At("levels/Broken.bin"), {'R', 'D', 'B', 0, 9, 9, 9});
  const struct {
    const char* gui;
    const char* logged;
  } cases[] = {{"Missing", "/levels/Missing.bin"}, {"Broken", "Broken"}, {"../Buttons", "not a GUI name"}};
  MsgBox* open = MsgBoxMgr::Add("MSG_QUIT", "Buttons", 1);
  ASSERT_NE(open, nullptr);
  MsgBoxMgr::Update();
  const s32 guis = MsgBoxMgr::GetGUICount();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gui);
    LogRecorder log;
    EXPECT_EQ(MsgBoxMgr::LoadGUI(c.gui), nullptr);
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_TRUE(log.Contains(c.logged, 'E'));
    log.clear();
    EXPECT_EQ(MsgBoxMgr::Add("MSG_QUIT", c.gui, 1), nullptr);
    EXPECT_TRUE(log.Contains(std::string("MsgBoxMgr::Add: GUI not found: ") + c.gui, 'E'));
    EXPECT_EQ(MsgBoxMgr::GetGUICount(), guis);
    EXPECT_EQ(MsgBoxMgr::GetOpenCount(), 1u);
    EXPECT_TRUE(MsgBoxMgr::IsOpen());
  }
}

TEST_F(MsgBoxes, UnloadingTheGUIsClosesTheOpenBoxesFirst) {
  ASSERT_NE(MsgBoxMgr::Add("MSG_QUIT", "Buttons", 1), nullptr);
  ASSERT_NE(MsgBoxMgr::Add("MSG_QUIT", "Buttons", 2), nullptr);  // a pool of its own
  MsgBoxMgr::Update();
  ASSERT_TRUE(MsgBoxMgr::IsOpen());
  MsgBoxMgr::UnloadGUIs();
  EXPECT_EQ(MsgBoxMgr::GetOpenCount(), 0u);
  EXPECT_EQ(MsgBoxMgr::GetGUICount(), 0);
  EXPECT_FALSE(MsgBoxMgr::IsOpen());
  EXPECT_EQ(MsgBoxMgr::FindGUI("Buttons"), nullptr);
  // Loaded again from its file.
  EXPECT_NE(MsgBoxMgr::LoadGUI("Buttons"), nullptr);
}

}  // namespace
