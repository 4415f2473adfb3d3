// A screen's menu properties: voices and navigation, the published copies,
// the readiness counters and the pending action, alone and under the level
// process.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/GameInfo.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuCallbacks.h"
#include "engine/scene/MenuProps.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "tests/scene/GameInfoTestKit.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/Recorders.h"

namespace {

// The record of screen 0, reset before and after.
class MenuPropsTest : public ::testing::Test {
 protected:
  // Screen 0's record is shared by every test, so it is cleared before each one. Queuing action -1
  // afterwards leaves no action pending, as the action table test below shows for -1.
  void SetUp() override {
    props_ = MenuProps::Get(0);
    ASSERT_NE(props_, nullptr);
    props_->Reset();
    props_->QueueAction(-1, nullptr, nullptr, false);
  }
  void TearDown() override {
    props_->Reset();
    props_->QueueAction(-1, nullptr, nullptr, false);
    // Dropping the callback tables puts back the default action table, which counts one entry, so
    // no test inherits another's callbacks.
    Menu_SetCallbackTables(nullptr);
  }
  // Voices 0 .. n - 1, those of locked locked; then the current voice,
  // published as the confirmed one.
  void Voices(s32 n, std::vector<s32> locked, s8 current) {
    // Voices helper: for example, Voices(4, {2}, 1) adds voices 0 to 3 with voice 2 locked,
    // selects voice 1 and publishes it, so both current and confirmed read 1.
    props_->Reset();
    for (s32 v = 0; v < n; ++v) {
      bool lock = false;
      for (s32 l : locked) lock = lock || l == v;
      // A locked voice is added with its own index, and a free voice with -1.
      props_->AddVoice(lock ? v : -1, 0);
    }
    props_->SetCurrentVoice(current);
    // A forced update copies the current voice into the confirmed one, so each row starts with
    // both equal.
    props_->Update(true);
  }
  MenuProps* props_ = nullptr;
};

// When no free voice lies in the chosen direction, the selection falls back to the confirmed
// voice. With 4 voices, 2 and 3 locked and current 1, next gives 1. With wrapping on 3 voices, 0
// locked and current 2, next skips 0 and lands on 1.
TEST_F(MenuPropsTest, NavigationSkipsLockedVoices) {
  enum Op { PREV, NEXT };
  const struct {
    const char* name;
    s32 voices;
    std::vector<s32> locked;
    s8 current;
    Op op;
    bool wrap;
    s8 expect;
  } table[] = {
      {"next over a locked voice", 4, {2}, 1, NEXT, false, 3},
      {"next with the rest locked comes back down", 4, {2, 3}, 1, NEXT, false, 1},
      {"prev onto a locked first voice goes back to the confirmed one", 4, {0}, 1, PREV, false, 1},
      {"prev over a locked voice", 4, {1}, 2, PREV, false, 0},
      {"prev on the first voice stays", 3, {}, 0, PREV, false, 0},
      {"next on the last voice stays", 3, {}, 2, NEXT, false, 2},
      {"next wraps to the first", 3, {}, 2, NEXT, true, 0},
      {"prev wraps to the last", 3, {}, 0, PREV, true, 2},
      {"next wraps over a locked voice", 3, {0}, 2, NEXT, true, 1},
      {"prev wraps over a locked voice", 3, {2}, 0, PREV, true, 1},
      {"everything locked: next stays", 3, {0, 1, 2}, 1, NEXT, true, 1},
      {"everything locked: prev stays", 3, {0, 1, 2}, 1, PREV, true, 1},
  };
  // Each row rebuilds the voices, so no row depends on the one before it.
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    Voices(row.voices, row.locked, row.current);
    if (row.op == NEXT)
      props_->SelectNext(row.wrap);
    else
      props_->SelectPrev(row.wrap);
    EXPECT_EQ(props_->GetCurrentVoice(), row.expect);
    // The confirmed voice moves only with the next update.
    EXPECT_EQ(props_->GetConfirmedVoice(), row.current);
    // Only this update moves the confirmed voice to the new selection.
    props_->Update(true);
    EXPECT_EQ(props_->GetConfirmedVoice(), row.expect);
  }
}

// The first voice added takes the selection. A later voice with a nonzero second argument moves
// both current and confirmed to that value, 5 here, while a zero leaves the selection alone.
TEST_F(MenuPropsTest, VoicesAndTheirAssignment) {
  props_->AddVoice(-1, 0);
  EXPECT_EQ(props_->GetCurrentVoice(), 0);  // the first voice takes the selection
  props_->AddVoice(-1, 5);
  EXPECT_EQ(props_->GetCurrentVoice(), 5);
  EXPECT_EQ(props_->GetConfirmedVoice(), 5);
  props_->AddVoice(-1, 0);
  EXPECT_EQ(props_->GetCurrentVoice(), 5);
  EXPECT_EQ(props_->GetVoiceCount(), 3);

  const struct {
    const char* name;
    s32 voices;
    std::vector<s32> locked;
    s8 current;
    s8 expect;
    bool logged;
  } table[] = {
      {"no locked voices", 3, {}, 1, 1, false},
      {"a free current voice", 3, {2}, 1, 1, false},
      {"a locked current voice moves on", 3, {0}, 0, 1, false},
      {"a locked current voice over locked ones", 4, {0, 1, 2}, 0, 3, false},
      {"every voice locked: back to the confirmed voice", 2, {0, 1}, 1, 0, true},
  };
  // FinishMenuAssignment moves a locked current voice to the next free one: with voices 0, 1 and 2
  // locked and current 0, it lands on 3. With every voice locked, it falls back to the confirmed
  // voice, 0 here, and logs the fact. Either way it sets both copies and marks the record
  // assigned.
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    props_->Reset();
    for (s32 v = 0; v < row.voices; ++v) {
      bool lock = false;
      for (s32 l : row.locked) lock = lock || l == v;
      props_->AddVoice(lock ? v : -1, 0);
    }
    props_->SetCurrentVoice(row.current);  // the confirmed voice stays 0
    LogRecorder log;
    props_->FinishMenuAssignment();
    EXPECT_EQ(props_->GetCurrentVoice(), row.expect);
    EXPECT_EQ(props_->GetConfirmedVoice(), row.expect);
    EXPECT_EQ(log.Contains("All menu voices are locked!!!"), row.logged);
    EXPECT_TRUE(props_->IsAssigned());
  }
}

// A non-forced update publishes the current voice and the exit request. It compares the entered
// count with the voice count: two entries for two voices make the record ready and reset the
// entered count to 0. Two exits then clear readiness and reset the left count.
TEST_F(MenuPropsTest, AnUpdatePublishesTheCopiesAndCountsEntriesAndExits) {
  props_->AddVoice(-1, 0);
  props_->AddVoice(-1, 0);
  props_->SetCurrentVoice(1);
  props_->SetExitRequest(true);
  props_->AddEntered();
  EXPECT_EQ(props_->GetConfirmedVoice(), 0);
  EXPECT_FALSE(props_->IsExitSeen());
  props_->Update(false);
  EXPECT_EQ(props_->GetConfirmedVoice(), 1);
  EXPECT_TRUE(props_->IsExitSeen());
  // The entered count is kept while it falls short of the voice count.
  EXPECT_FALSE(props_->IsReady());  // one of two voices entered
  EXPECT_EQ(props_->GetEnteredCount(), 1);
  props_->AddEntered();
  props_->Update(false);
  EXPECT_TRUE(props_->IsReady());
  EXPECT_EQ(props_->GetEnteredCount(), 0);
  props_->AddLeft();
  props_->Update(false);
  // One exit out of two voices leaves the record ready.
  EXPECT_TRUE(props_->IsReady());
  props_->AddLeft();
  props_->Update(false);
  EXPECT_FALSE(props_->IsReady());
  EXPECT_EQ(props_->GetLeftCount(), 0);
  EXPECT_FALSE(props_->HasPendingAction());
  // The exit request stays until the next reset.
  EXPECT_TRUE(props_->GetExitRequest());
  props_->Reset();
  EXPECT_FALSE(props_->GetExitRequest());
  EXPECT_EQ(props_->GetCurrentVoice(), -1);
}

// One recorded callback run: the menu it got and its parameters, stored as "(null)" when none were
// passed.
struct ActionCall {
  Menu* menu;
  std::string params;
};
// A function-local static, so the plain callback functions can reach it. Each test clears it
// before use.
std::vector<ActionCall>& Calls() {
  static std::vector<ActionCall> calls;
  return calls;
}
void Record(Menu* menu, const char* params) { Calls().push_back({menu, params ? params : "(null)"}); }

// Slot 1 is empty on purpose. Actions 0 and 2 run once with "p". Actions 3, -2 and -128 fall
// outside the three entries and are logged as out of bounds. Action 1 logs its empty slot, and -1
// runs nothing. In every case nothing stays pending.
TEST_F(MenuPropsTest, APendingActionOutsideTheTableIsDroppedWithItsLog) {
  const MenuActionCallback actions[] = {Record, nullptr, Record};
  MenuCallbackTables tables;
  tables.action = actions;
  tables.actionCount = 3;
  ASSERT_TRUE(Menu_SetCallbackTables(&tables));
  const struct {
    s8 action;
    size_t calls;
    bool outOfBounds;
    bool emptyLogged;
    bool stillPending;
  } table[] = {
      {0, 1, false, false, false}, {2, 1, false, false, false}, {3, 0, true, false, false},
      {-2, 0, true, false, false}, {-128, 0, true, false, false}, {1, 0, false, true, false},
      {-1, 0, false, false, false},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(static_cast<int>(row.action));
    Calls().clear();
    LogRecorder log;
    // No level process is running in this fixture, so a non-forced update runs the action straight
    // away.
    props_->QueueAction(row.action, nullptr, "p", true);
    props_->Update(false);
    ASSERT_EQ(Calls().size(), row.calls);
    if (row.calls) {
      EXPECT_EQ(Calls()[0].params, "p");
    }
    EXPECT_EQ(log.Contains("menuActionList OUT OF BOUNDS!!!"), row.outOfBounds);
    EXPECT_EQ(log.Contains("action callback 1 is empty"), row.emptyLogged);
    EXPECT_FALSE(props_->HasPendingAction());
    // Only action -1 leaves the queued parameters in place.
    EXPECT_EQ(props_->GetActionParams(), row.action == -1 ? "p" : nullptr);
  }
  // Before the game sets its tables the action table counts one entry.
  Menu_SetCallbackTables(nullptr);
  LogRecorder log;
  props_->QueueAction(1, nullptr, nullptr, true);
  props_->Update(false);
  EXPECT_TRUE(log.Contains("menuActionList OUT OF BOUNDS!!!"));
  // Action 0 is inside the default one-entry table and runs without leaving anything pending.
  props_->QueueAction(0, nullptr, nullptr, true);
  props_->Update(false);  // the missing table's default: nothing happens
  EXPECT_FALSE(props_->HasPendingAction());
}

// Chain queues a new action from inside a running one, to show that it survives the update that
// ran its parent.
void Chain(Menu*, const char*) {
  Calls().push_back({nullptr, "chain"});
  MenuProps::Get(0)->QueueAction(0, nullptr, "next", false);
}

TEST_F(MenuPropsTest, AnActionMayQueueTheNextOne) {
  const MenuActionCallback actions[] = {Chain};
  MenuCallbackTables tables;
  tables.action = actions;
  tables.actionCount = 1;
  ASSERT_TRUE(Menu_SetCallbackTables(&tables));
  Calls().clear();
  props_->QueueAction(0, nullptr, "first", true);
  // The update runs "first" once. The action Chain queued stays pending with its own parameters
  // and at-once flag, rather than running in the same update.
  props_->Update(false);
  EXPECT_EQ(Calls().size(), 1u);
  EXPECT_TRUE(props_->HasPendingAction());
  EXPECT_STREQ(props_->GetActionParams(), "next");
  EXPECT_FALSE(props_->IsRunAtOnce());
}

// The record under the level process: slot 0 started, levels from text.
class MenuPropsLevels : public ::testing::Test {
 protected:
  // Menus whose behaviour name hashes to AI_Voice build MakeVoice behaviours. "Idle" holds one
  // generic node and "Voices" holds three menus.
  void SetUp() override {
    RegisterAI(MakeVoice, Hash("AI_Voice"), CLASS_MENU);
    root_.AddLevel("Idle", "[LEVEL]\nint N_Generic = 1\n[Generic_0]\nid _id = 1\n");
    root_.AddLevel("Voices", kVoices);
    game_.reset(new GameInfo);
    const MenuActionCallback actions[] = {Record};
    // The static array outlives SetUp, unlike the local actions array it is filled from.
    static MenuActionCallback table[1];
    table[0] = actions[0];
    MenuCallbackTables tables;
    tables.action = table;
    tables.actionCount = 1;
    ASSERT_TRUE(Menu_SetCallbackTables(&tables));
    Calls().clear();
  }
  void TearDown() override {
    game_.reset();
    Menu_SetCallbackTables(nullptr);
  }

  // A menu behaviour's start: its voice (locked when disabled) and its entry.
  struct Voice : BehaviorData {
    // Each menu adds one voice to the current slot's record, locked under its MenuID when the menu
    // is disabled. It also counts one entry and enters the entering phase.
    void Start(void* owner) {
      Menu* menu = static_cast<Menu*>(owner);
      MenuProps* props = MenuProps::Get(PROCESS_SELECT_CURRENT);
      const s8 id = menu->GetMenuTemplate()->MenuID;
      props->AddVoice(menu->IsEnabled() ? -1 : id, 0);
      props->AddEntered();
      menu->SetPhase(MENU_PHASE_ENTERING);
    }
  };
  // A single state whose handler is Voice::Start.
  static CBehavior* MakeVoice() {
    static const BehaviorTransition stay[] = {{nullptr, -1.0f, -1}};
    static const BehaviorState states[] = {{AsHandler(&Voice::Start), stay, 1, "VOICE_START"}};
    return new CBehavior(states, 1, new Voice);
  }
  static constexpr const char* kVoices =
      "[LEVEL]\nint N_Menu = 3\n"
      "[Menu_0]\nid _id = 1\nname bhv = AI_Voice\ns8 MenuID = 0\nbool Disabled = 1\n"
      "[Menu_1]\nid _id = 2\nname bhv = AI_Voice\ns8 MenuID = 1\n"
      "[Menu_2]\nid _id = 3\nname bhv = AI_Voice\ns8 MenuID = 2\n";

  scenetest::CleanRegistry registry_;
  scenetest::FrameTime dt_{1.0f / 64.0f};
  gametest::LevelRoot root_;
  gametest::Screens screens_;
  std::unique_ptr<GameInfo> game_;
};

// Loading "Voices" reports 1. Its three menus leave the record with four voices and four entries,
// enough to make it ready.
TEST_F(MenuPropsLevels, ThreeVoicesEnterAsFour) {
  ASSERT_EQ(Go2Level("Voices", 0, 0, 0.0f), 1);
  MenuProps* props = MenuProps::Get(0);
  EXPECT_EQ(props->GetVoiceCount(), 4);
  EXPECT_EQ(props->GetEnteredCount(), 4);
  EXPECT_TRUE(props->IsReady());
  // Voice 0 is disabled: the selection starts on voice 1.
  EXPECT_EQ(props->GetCurrentVoice(), 1);
  EXPECT_EQ(props->GetConfirmedVoice(), 1);
  // The update consumes the entries, setting the count to 0, while the record stays ready.
  props->Update(false);
  EXPECT_EQ(props->GetEnteredCount(), 0);
  EXPECT_TRUE(props->IsReady());
  props->Reset();
}

// The action runs when the slot is idle and the update is not forced. It waits when the update is
// forced or a level change is under way, unless it was queued to run at once.
TEST_F(MenuPropsLevels, AnActionWaitsForTheChangeUnlessItRunsAtOnce) {
  const struct {
    const char* name;
    bool force;
    bool runAtOnce;
    bool changeUnderWay;
    bool runs;
  } table[] = {
      {"idle", false, false, false, true},
      {"idle, forced", true, false, false, false},
      {"changing", false, false, true, false},
      {"changing, at once", false, true, true, true},
      {"idle, forced, at once", true, true, false, true},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(Go2Level("Idle", 0, 0, 0.0f), 1);
    // Slot 0 is advanced at 1/64 s a frame until it is idle, for at most 100 frames.
    for (s32 i = 0; i < 100 && !Process_IsIdle(0); ++i) {
      Process_UpdateFaders(1.0f / 64.0f);
      Process_GetSlot(0)->Update();
    }
    if (row.changeUnderWay) {
      // A fade of 0.5 s keeps the change under way during the queued update.
      ASSERT_EQ(Go2Level("Voices", 0, 0, 0.5f), 1);
    }
    ASSERT_EQ(Process_IsIdle(0), !row.changeUnderWay);
    MenuProps* props = MenuProps::Get(0);
    Calls().clear();
    props->QueueAction(0, nullptr, "go", row.runAtOnce);
    props->Update(row.force);
    EXPECT_EQ(Calls().size(), row.runs ? 1u : 0u);
    EXPECT_EQ(props->HasPendingAction(), !row.runs);
    // Resetting before letting the change finish gives the next row a clean record.
    props->Reset();
    for (s32 i = 0; i < 100 && !Process_IsIdle(0); ++i) {
      Process_UpdateFaders(1.0f / 64.0f);
      Process_GetSlot(0)->Update();
    }
  }
  // Leaves screen 0's record cleared after the last row.
  MenuProps::Get(0)->Reset();
}

}  // namespace
