// The level process on one screen: what a frame runs with and without a
// message box, the menu timelines, the pending menu action, the music of a
// level, and requests for levels that have no file.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/RTimer.h"
#include "engine/scene/Actor.h"
#include "engine/scene/GameInfo.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/LevelProcess.h"
#include "engine/scene/MenuCallbacks.h"
#include "engine/scene/MenuProps.h"
#include "engine/scene/MsgBoxMgr.h"
#include "engine/scene/NodePool.h"
#include "engine/scene/ProcessManager.h"
#include "tests/scene/GameInfoTestKit.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/Recorders.h"

namespace {

using gametest::Steps;

// One frame of 1/64 s: the step given to the faders in Frame, and the frame time dt_ is built
// with, which the first test expects RTimer::frameTime to hold again after each draw.
constexpr f32 kDt = 1.0f / 64.0f;

// A generic actor, the menu pointer, a second menu, a light, and a level
// behaviour; every one counts its steps.
constexpr const char* kFrameLevel =
    "[LEVEL]\n"
    "int N_Generic = 1\n"
    "int N_Menu = 2\n"
    "int N_Light = 1\n"
    "name bhv = LEVEL_Count\n"
    "[Generic_0]\nid _id = 1\nname bhv = AI_Count\n"
    "[Menu_0]\nid _id = 2\nname bhv = AI_Count\nname Name = pointer\n"
    "[Menu_1]\nid _id = 3\nname bhv = AI_Count\nname Name = panel\n"
    "[Light_0]\nid _id = 4\nname bhv = AI_Count\n";

// Ids of kFrameLevel's sections, used as keys into Steps(); the level behaviour's steps are read
// under 0, which no section takes as its id.
enum : u32 { GENERIC = 1, POINTER = 2, PANEL = 3, LIGHT = 4, LEVEL = 0 };

// -1 means the overlay callback has not run; RecordOverlay stores the frame time in force while
// the overlay draws, which shows whether drawing ran with frame time 0.
f32 g_overlayFrameTime = -1.0f;
void RecordOverlay() { g_overlayFrameTime = RTimer::frameTime; }

class LevelProcess : public ::testing::Test {
 protected:
  // Registers the counting behaviours kFrameLevel names and adds four levels: Loud has a music
  // list of one, Quiet a single generic actor without behaviour; each test gets a new GameInfo.
  void SetUp() override {
    gametest::RegisterCounters();
    root_.AddLevel("Frame", kFrameLevel);
    root_.AddLevel("Loud", "[LEVEL]\ns32 Music_N = 1\nname Music_0 = theme\n");
    root_.AddLevel("Quiet", "[LEVEL]\nint N_Generic = 1\n[Generic_0]\nid _id = 1\n");
    root_.AddLevel("Box", "[LEVEL]\n");  // a message-box GUI without actors
    game_.reset(new GameInfo);
  }
  void TearDown() override { game_.reset(); }

  // Used where a level change must progress; tests of the level's own process call
  // GenericProcess_Update and GenericProcess_Draw directly instead.
  void Frame() {
    Process_UpdateFaders(kDt);
    Process_GetSlot(0)->Update();
    Process_GetSlot(0)->Draw();
  }
  // Frames until the screen has no change under way (at most 100).
  void RunChange() {
    // With 100 frames at 1/64 s, a change still under way after about 1.56 s fails the assertion
    // below.
    for (s32 i = 0; i < 100 && !Process_IsIdle(0); ++i) Frame();
    ASSERT_TRUE(Process_IsIdle(0));
  }
  // Null while slot 0 has no pool, such as before any Go2Level, so callers can assert instead of
  // dereferencing.
  Actor* ById(u32 id) { return Process_GetPool(0) ? Process_GetPool(0)->FindById(id) : nullptr; }

  scenetest::CleanRegistry registry_;
  scenetest::FrameTime dt_{kDt};
  gametest::LevelRoot root_;
  // Its music recorder is what the music test reads.
  gametest::Screens screens_;
  std::unique_ptr<GameInfo> game_;
};

TEST_F(LevelProcess, WhatAFrameRunsUnderEachMessageBoxMode) {
  struct Case {
    u8 box;
    s32 generic, pointer, panel, light, level;  // steps in one Update
    bool drawnStill;                            // drawn with frame time 0
  };
  // Closed runs everything once at the real frame time; shown keeps those updates but draws with
  // frame time 0; modal skips the generic actor, the panel and the level behaviour.
  const Case cases[] = {
      {MSGBOX_CLOSED, 1, 1, 1, 1, 1, false},
      {MSGBOX_SHOWN, 1, 1, 1, 1, 1, true},
      // Two Menu actors in the update list: the pointer runs twice.
      {MSGBOX_MODAL, 0, 2, 0, 1, 0, true},
  };
  // Set before the level loads, so every later draw reaches RecordOverlay.
  Process_SetOverlayCallback(RecordOverlay);
  ASSERT_EQ(Go2Level("Frame", 0, 0, 0.0f), 1);
  ASSERT_NE(ById(POINTER), nullptr);
  ASSERT_NE(Process_GetBehavior(0), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.box));
    // Each case starts with no box, so the manager's update and draw counts come from this case's
    // box alone.
    MsgBoxMgr::CloseAll();
    // MSGBOX_CLOSED counts as 0 here: that case adds no box at all.
    if (c.box) {
      ASSERT_NE(MsgBoxMgr::LoadGUI("Box"), nullptr);
      MsgBox* box = MsgBoxMgr::Add("MSG", "Box", 1);
      ASSERT_NE(box, nullptr);
      box->SetMode(c.box);
    }
    // Cleared per case so the checks read only this Update and Draw.
    Steps().clear();
    g_overlayFrameTime = -1.0f;
    GenericProcess_Update();
    GenericProcess_Draw();
    EXPECT_EQ(Steps()[GENERIC], c.generic);
    EXPECT_EQ(Steps()[POINTER], c.pointer);
    EXPECT_EQ(Steps()[PANEL], c.panel);
    EXPECT_EQ(Steps()[LIGHT], c.light);
    EXPECT_EQ(Steps()[LEVEL], c.level);
    EXPECT_FLOAT_EQ(g_overlayFrameTime, c.drawnStill ? 0.0f : kDt);
    EXPECT_FLOAT_EQ(RTimer::frameTime, kDt);  // given back after drawing
    EXPECT_EQ(MsgBoxMgr::GetUpdateCount(), c.box ? 1u : 0u);
    EXPECT_EQ(MsgBoxMgr::GetDrawCount(), c.box ? 1u : 0u);
  }
  MsgBoxMgr::UnloadGUIs();
}

TEST_F(LevelProcess, MenuTimelinesFollowTheMenusReadiness) {
  ASSERT_EQ(Go2Level("Frame", 0, 0, 0.0f), 1);
  MenuProps* props = MenuProps::Get(0);
  ASSERT_TRUE(props->IsReady());
  Actor* menus[] = {ById(POINTER), ById(PANEL)};
  Actor* others[] = {ById(GENERIC), ById(LIGHT)};
  // The other actors run at 0x3; they must come out unchanged at every step, so readiness affects
  // only Menu actors.
  for (Actor* a : others) a->SetTimelineState(TIMELINE_RUNNING | 0x3);
  for (Actor* a : menus) a->SetTimelineState(0x2);
  const struct {
    bool ready;
    bool menusRunning;
  } steps[] = {{true, true}, {false, false}, {false, false}, {true, true}};
  for (const auto& s : steps) {
    props->SetReady(s.ready);
    GenericProcess_Update();
    for (Actor* a : menus) {
      EXPECT_EQ((a->GetTimelineState() & TIMELINE_RUNNING) != 0, s.menusRunning) << s.ready;
      EXPECT_EQ(a->GetTimelineState() & 0x0F, 0x2);  // where it stopped
    }
    for (Actor* a : others) EXPECT_EQ(a->GetTimelineState(), TIMELINE_RUNNING | 0x3);
  }
}

s32 g_actions = 0;
// Counts calls into action slot 0, the index QueueAction(0, ...) names.
void CountAction(Menu*, const char*) { ++g_actions; }

TEST_F(LevelProcess, ThePendingMenuActionRunsAtTheEndOfTheFrame) {
  struct Case {
    const char* name;
    bool runAtOnce;
    bool changeUnderWay;
    s32 runs;  // after two frames
  };
  const Case cases[] = {
      {"idle screen", false, false, 1},
      {"at once, idle", true, false, 1},
      {"at once during a change", true, true, 1},
      {"waits while a change is under way", false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Go2Level("Frame", 0, 0, 0.0f), 1);
    RunChange();
    if (c.changeUnderWay) {
      // Asked for after the first change settled, this change is still under way across the two
      // updates below, which the waiting case relies on.
      ASSERT_EQ(Go2Level("Quiet", 0, 0, 0.5f), 1);
    }
    MenuProps* props = MenuProps::Get(0);
    // Installed per case and removed at its end, so action 0 reaches CountAction only within the
    // case.
    const MenuActionCallback actions[] = {CountAction};
    MenuCallbackTables tables;
    tables.action = actions;
    tables.actionCount = 1;
    ASSERT_TRUE(Menu_SetCallbackTables(&tables));
    g_actions = 0;
    props->QueueAction(0, nullptr, nullptr, c.runAtOnce);
    GenericProcess_Update();
    GenericProcess_Update();
    EXPECT_EQ(g_actions, c.runs);
    // A run clears the pending action; only the waiting case still holds one.
    EXPECT_EQ(props->HasPendingAction(), c.runs == 0);
    RunChange();
    // The next level's entry drops what was still waiting.
    EXPECT_FALSE(props->HasPendingAction());
    Menu_SetCallbackTables(nullptr);
  }
}

TEST_F(LevelProcess, ALevelWithoutMusicKeepsTheMusic) {
  gametest::MusicRecorder& music = screens_.music;
  ASSERT_EQ(Go2Level("Loud", 0, 0, 0.0f), 1);
  EXPECT_EQ(music.played, std::vector<std::string>{"theme"});
  EXPECT_STREQ(Process_GetSlot(0)->GetMusic().GetName(), "theme");

  // Quiet has no music list: the slot's music becomes empty while the recorder keeps playing
  // theme.
  ASSERT_EQ(Go2Level("Quiet", 0, 1, 0.125f), 1);
  RunChange();
  EXPECT_EQ(Process_GetPool(0)->GetActorCount(), 1);
  EXPECT_TRUE(Process_GetSlot(0)->GetMusic().IsEmpty());
  EXPECT_EQ(music.played, std::vector<std::string>{"theme"});
  EXPECT_EQ(music.playing, "theme");

  // Back to the level of the playing music: only its volume is applied.
  const s32 volumeSets = music.volumeSets;
  // The count was read just before, so the check below counts only this change.
  ASSERT_EQ(Go2Level("Loud", 0, 0, 0.125f), 1);
  RunChange();
  EXPECT_EQ(music.played, std::vector<std::string>{"theme"});
  EXPECT_EQ(music.volumeSets, volumeSets + 1);
}

TEST_F(LevelProcess, AMissingLevelIsRefusedAndTheRunningLevelStays) {
  ASSERT_EQ(Go2Level("Frame", 0, 0, 0.0f), 1);
  RunChange();
  NodePool* pool = Process_GetPool(0);
  // The running level's name pointer; every refused request must leave this same pointer in place.
  const uintptr_t param = Process_GetParam(0);
  struct Case {
    const char* request;
    const char* logged;
  };
  // The second request shows that the part from ';' on is not part of the logged name; the empty
  // name is refused the same way.
  const Case cases[] = {
      {"Nowhere", "Go2Level: <Nowhere>: no level file \"/levels/Nowhere.bin\""},
      {"Nowhere;3", "Go2Level: <Nowhere>: no level file"},
      {"", "Go2Level: <>: no level file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    LogRecorder log;
    EXPECT_EQ(Go2Level(c.request, 0, 0, 0.1f), 0);
    EXPECT_TRUE(log.Contains(c.logged, 'E'));
    EXPECT_TRUE(Process_IsIdle(0));
    EXPECT_EQ(Process_GetParam(0), param);
    EXPECT_STREQ(reinterpret_cast<const char*>(param), "Frame");
  }
  // From a list as well: the running level's name is untouched.
  EXPECT_EQ(Go2LevelFromList("Quiet|Nowhere", 1, 0, 0, 0.1f), 1);
  EXPECT_TRUE(Process_IsIdle(0));
  EXPECT_STREQ(reinterpret_cast<const char*>(Process_GetParam(0)), "Frame");
  // Five frames later the same pool still holds Frame's four actors, so no change started after
  // the call.
  for (s32 i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(Process_GetPool(0), pool);
  EXPECT_EQ(pool->GetActorCount(), 4);
  // A level that exists is taken.
  ASSERT_EQ(Go2LevelFromList("Quiet|Nowhere", 0, 0, 0, 0.1f), 1);
  RunChange();
  EXPECT_STREQ(reinterpret_cast<const char*>(Process_GetParam(0)), "Quiet");
  EXPECT_EQ(Process_GetPool(0)->GetActorCount(), 1);
}

TEST_F(LevelProcess, WithoutLevelDataNothingRuns) {
  // The slot has no level: Update, Draw and Exit do nothing.
  Process_SetOverlayCallback(RecordOverlay);
  g_overlayFrameTime = -1.0f;
  Steps().clear();
  GenericProcess_Update();
  GenericProcess_Draw();
  // Exit without a level must leave no trace either.
  GenericProcess_Exit();
  EXPECT_FLOAT_EQ(g_overlayFrameTime, -1.0f);
  EXPECT_TRUE(Steps().empty());
  // Init without a name asserts and loads nothing.
  AssertRecorder asserts;
  // No name is set as the slot's parameter; AssertRecorder catches the one assert so the test can
  // check that no level data was set.
  GenericProcess_Init();
  ASSERT_EQ(asserts.count(), 1u);
  EXPECT_NE(asserts.last().cond.find("ERROR: LEVEL DATA NOT ASSIGNED!!!"), std::string::npos);
  EXPECT_EQ(Process_GetLevelData(0), nullptr);
}

}  // namespace
