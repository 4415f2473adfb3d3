// The save flow on the game root: start-up, saves in two passes, loads of
// absent and damaged slots, the failed-save path up to "WII_RETRY_SAVE",
// kept messages, failures that ask retry or cancel, questions without a
// box, critical errors. The player answers the boxes by their text keys.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/device/EEPROM_File.h"
#include "engine/scene/MsgBoxMgr.h"
#include "game/model/GameSaveUI.h"
#include "game/model/SaveFields.h"
#include "tests/game/GameStateFixture.h"
#include "tests/game/SaveFlowKit.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempDir.h"

using gamestate_test::GameScope;
using savetest::BoxAnswers;
using savetest::kDt;
using savetest::LevelRequests;
using savetest::ReadCard;
using savetest::RunFlow;
using savetest::RunSaveLevel;
using savetest::Slot;

namespace {

typedef std::vector<std::string> Keys;

// A flow of its own beside the game's (same card, same boxes), whose
// callbacks the test steers and whose manager errors the test may set as a
// platform layer would.
struct TestFlow : GameSaveUI {
  using SaveManager::SetError;
};

struct Calls {
  s32 headers = 0, preSaves = 0, postLoads = 0;
  bool preOk = true, postOk = true;
  TestFlow* flow = nullptr;
};
Calls& C() {
  static Calls c;
  return c;
}
void TestHeader(bool present) {
  ++C().headers;
  C().flow->ReadHeader(present);
}
bool TestPreSave() {
  ++C().preSaves;
  if (!C().preOk) return false;
  BitStream* s = C().flow->OpenDataStream();
  if (!s) return false;
  s->Set(kFieldMoneyWhole, 1234);
  return C().flow->WriteHeader();
}
bool TestPostLoad() {
  ++C().postLoads;
  if (!C().postOk) return false;
  BitStream* s = C().flow->LoadData(true);
  C().flow->EndStream();
  return s != nullptr;
}

// The test flow on the game scope's card and boxes.
struct FlowScope {
  TestFlow flow;
  FlowScope() {
    C() = Calls();
    C().flow = &flow;
    EXPECT_TRUE(flow.Setup(TestHeader, TestPostLoad, TestPreSave));
  }
  ~FlowScope() { C().flow = nullptr; }
};

// Saves slot s of the game through the save level; false unless it left.
bool SaveSlot(GameState& game, BoxAnswers& boxes, s32 slot, const char* next = "Room_Romper") {
  game.SaveFlow().SetCurrentSlot(slot);
  game.StartSaveProcess(GameState::SAVE_OP_SAVE, next);
  u8 pass = 0;
  const bool left = RunSaveLevel(game, boxes, pass) > 0;
  LevelRequests::Settle();
  return left && pass == 1;
}

// Saves slot s through a flow (the game's or a test flow) run to rest.
::testing::AssertionResult SaveThroughFlow(GameSaveUI& flow, BoxAnswers& boxes, s32 slot) {
  flow.SetCurrentSlot(slot);
  if (!flow.DoSave()) return ::testing::AssertionFailure() << "DoSave refused slot " << slot;
  if (RunFlow(flow, boxes) <= 0) return ::testing::AssertionFailure() << "the save of slot " << slot << " never ended";
  return ::testing::AssertionSuccess();
}

struct CardWriteFails {
  CardWriteFails() { EEPROM_File::SetCardWriter(&Fail); }
  ~CardWriteFails() { EEPROM_File::SetCardWriter(nullptr); }
  static bool Fail(const char*, const u8*, u32) { return false; }
};

}  // namespace

// ---------------------------------------------------------------------------
// Start-up

TEST(GameSaveFlow, StartUpOnAFreshCardReadsThreeEmptyHeadersWithoutAQuestion) {
  LevelRequests levels;
  GameScope game;
  BoxAnswers boxes;
  GameSaveUI& flow = game->SaveFlow();
  EXPECT_FALSE(flow.NoFilesAllocated());
  game->StartSaveProcess(GameState::SAVE_OP_STARTUP, "Menu_Slots");
  EXPECT_EQ("Menu_SaveGameProcess", LevelRequests::Last());
  EXPECT_EQ(GameSaveUI::STARTUP, flow.GetMode());
  u8 pass = 0;
  const s32 frames = RunSaveLevel(*game, boxes, pass);
  ASSERT_GT(frames, 0);
  EXPECT_EQ(Keys({"WII_LOADING"}), boxes.Shown());
  // The headers are read in a few frames; the message stays 1.0 s all the same.
  EXPECT_GE((frames - 1) * kDt, 1.0f);
  EXPECT_LE((frames - 2) * kDt, 1.0f);
  EXPECT_TRUE(flow.AllHeadersRead());
  for (s32 s = 0; s < GameSave::kSlots; ++s) {
    EXPECT_EQ(1, flow.GetHeader(s).empty) << s;
    EXPECT_EQ(0, flow.GetHeader(s).damaged) << s;
  }
  LevelRequests::Settle();
  EXPECT_EQ("Menu_Slots", LevelRequests::Last());
}

TEST(GameSaveFlow, AnUnreadableCardAsksTheFirstAllocationAndAFailedAllocationEndsIdle) {
  TempDir card;
  ASSERT_EQ(0, ::mkdir((card.path + "/Dorvelkin.sav").c_str(), 0700));
  LevelRequests levels;
  GameScope game({}, "gameroot", card.path);
  BoxAnswers boxes;
  GameSaveUI& flow = game->SaveFlow();
  EXPECT_TRUE(flow.NoFilesAllocated());
  boxes.Set("WII_FIRSTALLOCATION", MSGBOX_CODE_OK);
  boxes.Set("WII_NAND_07", MSGBOX_CODE_CANCEL);
  game->StartSaveProcess(GameState::SAVE_OP_STARTUP, "Menu_Slots");
  LogRecorder log;
  u8 pass = 0;
  ASSERT_GT(RunSaveLevel(*game, boxes, pass), 0);
  EXPECT_EQ(Keys({"WII_FIRSTALLOCATION", "WII_NAND_09", "WII_NAND_07"}), boxes.Shown());
  EXPECT_EQ(GameSaveUI::IDLE, flow.GetMode());
  EXPECT_FALSE(flow.LastOperationOk());
  EXPECT_TRUE(log.Contains("Error during file allocation = 1", 'E'));
  EXPECT_TRUE(log.Contains("cancelled by the player: nothing was deleted or written", 'W'));
  EXPECT_NE(0u, GetSystemBit(2));  // the busy mark is lifted
}

// ---------------------------------------------------------------------------
// Saves and loads

TEST(GameSaveFlow, ASaveRunsTwoPassesAndASecondSaveInARowNeedsTheReset) {
  LevelRequests levels;
  GameScope game;
  BoxAnswers boxes;
  GameSaveUI& flow = game->SaveFlow();
  game->Baby().SetName("Lina");
  ASSERT_TRUE(SaveSlot(*game, boxes, 0));
  EXPECT_EQ(Keys({"WII_NAND_09", "WII_NAND_09"}), boxes.Shown());
  LevelRequests::Settle();
  EXPECT_EQ("Room_Romper", LevelRequests::Last());
  const std::vector<u8> slot = Slot(ReadCard(), 0);
  ASSERT_EQ(savetest::kRegion, slot.size());
  EXPECT_EQ(0, std::memcmp(slot.data(), "BABY", 4));
  EXPECT_EQ(0, std::memcmp(slot.data() + 208, "FOTO", 4));
  EXPECT_STREQ("LINA", flow.GetHeader(0).name.c_str());
  EXPECT_EQ(0, flow.GetHeader(0).empty);


  // A save that ends in the flow's frame leaves the save as the last mode:
  // a second one at once is refused (logged) unless the last mode is reset.
  LogRecorder log;
  ASSERT_TRUE(SaveThroughFlow(flow, boxes, 1));
  EXPECT_EQ(GameSaveUI::SAVING, flow.GetLastMode());
  EXPECT_FALSE(game->SaveGame(false));
  EXPECT_TRUE(log.Contains("GameSaveUI::DoSave refused", 'W'));
  EXPECT_TRUE(flow.IsStarted());
  EXPECT_FALSE(flow.LastOperationOk());  // nobody takes the refused save for done
  EXPECT_TRUE(game->SaveGame(true));
  EXPECT_EQ(GameSaveUI::SAVING, flow.GetMode());
}

TEST(GameSaveFlow, LoadingAnAbsentSlotSaysSoAndEndsOnOk) {
  LevelRequests levels;
  GameScope game;
  BoxAnswers boxes;
  game->SaveFlow().SetCurrentSlot(1);
  game->StartSaveProcess(GameState::SAVE_OP_LOAD, "Room_Romper|Menu_Ok|Menu_NoGame|Menu_NoPhotos");
  u8 pass = 0;
  // Without an answer the notice stays.
  for (s32 i = 0; i < 40; ++i) {
    boxes.Frame();
    EXPECT_EQ(GameState::SAVE_LEVEL_RUNNING, game->StepSaveLevel(pass));
  }
  EXPECT_EQ(Keys({"WII_LOAD_NOT_FOUND"}), boxes.Shown());
  boxes.Set("WII_LOAD_NOT_FOUND", MSGBOX_CODE_OK);
  ASSERT_GT(RunSaveLevel(*game, boxes, pass), 0);
  EXPECT_EQ(0, pass);
  EXPECT_EQ(GameSaveUI::IDLE, game->SaveFlow().GetMode());
  LevelRequests::Settle();
  EXPECT_EQ("Menu_NoGame", LevelRequests::Last());
}

TEST(GameSaveFlow, KeptMessagesAreReusedAndTheirDelaysAreZero) {
  LevelRequests levels;
  GameScope game;
  BoxAnswers boxes;
  GameSaveUI& flow = game->SaveFlow();
  flow.SetCurrentSlot(2);
  flow.SetKeepMessage(true);
  game->StartSaveProcess(GameState::SAVE_OP_SAVE, "Room_Romper");
  u8 pass = 0;
  s32 first = 0;
  while (pass == 0 && first < 200) {
    boxes.Frame();
    game->StepSaveLevel(pass);
    ++first;
  }
  ASSERT_EQ(1, pass);
  EXPECT_GE(first * kDt, 1.0f);  // the first pass shows its message 1.0 s
  EXPECT_TRUE(flow.IsQuick());
  const s32 second = RunSaveLevel(*game, boxes, pass);
  EXPECT_GT(second, 0);
  EXPECT_LE(second, 3);  // no delay: the save and its end
  EXPECT_EQ(Keys({"WII_NAND_09"}), boxes.Shown());  // one box for both passes
  // At rest (the save level's frames while it fades out) the kept box goes.
  EXPECT_EQ(nullptr, flow.GetMessageBox());
  EXPECT_FALSE(flow.IsKeepMessage());
}

// ---------------------------------------------------------------------------
// Failures

TEST(GameSaveFlow, ASaveErrorOfClassThreeLeadsToTheDeleteThenTheRetryQuestion) {
  struct Case {
    s32 retryAnswer;
    s32 preSaves;
    bool saveEnabled;
  };
  for (const Case& c : {Case{MSGBOX_CODE_YES, 2, true}, Case{MSGBOX_CODE_NO, 1, false}}) {
    LevelRequests levels;
    GameScope game;
    FlowScope scope;
    TestFlow& flow = scope.flow;
    BoxAnswers boxes;
    boxes.Set("WII_NAND_07", MSGBOX_CODE_CANCEL);
    boxes.Set("WII_CONFIRM_DELETE", MSGBOX_CODE_YES);
    boxes.Set("WII_RETRY_SAVE", c.retryAnswer);
    flow.SetCurrentSlot(1);
    ASSERT_TRUE(flow.DoSave());
    bool injected = false;
    for (s32 i = 0; i < 400 && !(injected && flow.GetMode() == GameSaveUI::IDLE); ++i) {
      boxes.Frame();
      flow.Update(false);
      if (!injected && flow.GetMode() == GameSaveUI::SAVING && flow.GetStep() == 2) {
        flow.SetError(-5);  // a corrupt medium, as a platform layer reports it
        injected = true;
      }
    }
    EXPECT_EQ(Keys({"WII_NAND_09", "WII_NAND_07", "WII_CONFIRM_DELETE", "WII_DELETING", "WII_RETRY_SAVE"}),
              Keys(boxes.Shown().begin(), boxes.Shown().begin() + 5));
    EXPECT_EQ(GameSaveUI::IDLE, flow.GetMode());
    EXPECT_EQ(c.preSaves, C().preSaves);
    EXPECT_EQ(c.saveEnabled, flow.IsSaveEnabled());
    // The deleted slot was allocated again; a retried save filled it.
    const std::vector<u8> slot = Slot(ReadCard(), 1);
    EXPECT_EQ(c.retryAnswer == MSGBOX_CODE_YES, std::memcmp(slot.data(), "BABY", 4) == 0);
  }
}

TEST(GameSaveFlow, AFailedPreSaveWritesNothingAndAsksRetryOrCancel) {
  LevelRequests levels;
  GameScope game;
  FlowScope scope;
  TestFlow& flow = scope.flow;
  BoxAnswers boxes;
  flow.SetCurrentSlot(0);
  C().preOk = false;
  const std::vector<u8> before = ReadCard();
  ASSERT_TRUE(flow.DoSave());
  for (s32 i = 0; i < 10; ++i) {
    boxes.Frame();
    flow.Update(false);
  }
  EXPECT_EQ(Keys({"WII_NAND_09", "WII_NAND_07"}), boxes.Shown());
  EXPECT_EQ(GameSaveUI::SAVING, flow.GetMode());
  EXPECT_EQ(before, ReadCard());
  // Retry runs the pre-save again; cancel ends at rest, the slot as it was.
  boxes.Set("WII_NAND_07", MSGBOX_CODE_RETRY);
  for (s32 i = 0; i < 5 && C().preSaves < 2; ++i) {
    boxes.Frame();
    flow.Update(false);
  }
  EXPECT_EQ(2, C().preSaves);
  boxes.Set("WII_NAND_07", MSGBOX_CODE_CANCEL);
  LogRecorder log;
  ASSERT_GT(RunFlow(flow, boxes), 0);
  EXPECT_FALSE(flow.LastOperationOk());
  EXPECT_EQ(before, ReadCard());
  EXPECT_TRUE(log.Contains("nothing was deleted or written", 'W'));
}

TEST(GameSaveFlow, AFailingCardWriteIsToldAndTheOldCardStays) {
  LevelRequests levels;
  GameScope game;
  BoxAnswers boxes;
  game->Baby().SetName("OLD");
  ASSERT_TRUE(SaveSlot(*game, boxes, 0));
  const std::vector<u8> before = ReadCard();
  game->Baby().SetName("NEW");
  boxes.ClearShown();
  boxes.Set("WII_NAND_07", MSGBOX_CODE_CANCEL);
  LogRecorder log;
  {
    CardWriteFails fails;
    game->StartSaveProcess(GameState::SAVE_OP_SAVE, "Room_Romper");
    u8 pass = 0;
    ASSERT_GT(RunSaveLevel(*game, boxes, pass), 0);
    EXPECT_EQ(0, pass);  // no second pass after a failed first
  }
  EXPECT_EQ(Keys({"WII_NAND_09", "WII_NAND_07"}), boxes.Shown());
  EXPECT_TRUE(log.Contains("GameSaveUI::ProcessSave() Saving error = 1", 'E'));
  EXPECT_EQ(GameSaveUI::IDLE, game->SaveFlow().GetMode());
  EXPECT_EQ(before, ReadCard());
  // Once the card takes writes again, the save goes through.
  LevelRequests::Settle();
  ASSERT_TRUE(SaveSlot(*game, boxes, 0));
  EXPECT_NE(before, ReadCard());
}

TEST(GameSaveFlow, AFailedDeleteAsksRetryOrCancelAndKeepsTheSlot) {
  LevelRequests levels;
  GameScope game;
  FlowScope scope;
  TestFlow& flow = scope.flow;
  BoxAnswers boxes;
  ASSERT_TRUE(SaveThroughFlow(flow, boxes, 1));
  const std::vector<u8> saved = ReadCard();
  boxes.ClearShown();
  boxes.Set("WII_NAND_07", MSGBOX_CODE_RETRY);
  LogRecorder log;
  {
    CardWriteFails fails;
    ASSERT_TRUE(flow.DeleteSlot(false));
    for (s32 i = 0; i < 200 && boxes.Shown().size() < 4; ++i) {
      boxes.Frame();
      flow.Update(false);
    }
    // Retried once: the same question again.
    EXPECT_EQ(Keys({"WII_DELETING", "WII_NAND_07", "WII_DELETING", "WII_NAND_07"}), boxes.Shown());
    boxes.Set("WII_NAND_07", MSGBOX_CODE_CANCEL);
    ASSERT_GT(RunFlow(flow, boxes), 0);
  }
  EXPECT_TRUE(log.Contains("GameSaveUI::ProcessDelete() NANDDelete error = 1", 'E'));
  EXPECT_FALSE(flow.LastOperationOk());
  EXPECT_EQ(saved, ReadCard());
}

TEST(GameSaveFlow, QuestionsWithoutABoxDeleteAndAllocateNothing) {
  LevelRequests levels;
  GameScope game;
  FlowScope scope;
  TestFlow& flow = scope.flow;
  BoxAnswers boxes;
  ASSERT_TRUE(SaveThroughFlow(flow, boxes, 2));
  ASSERT_TRUE(flow.LastOperationOk());
  const std::vector<u8> saved = ReadCard();
  MsgBoxMgr::UnloadGUIs();
  struct Case {
    const char* what;
    void (*start)(TestFlow&);
  };
  const Case cases[] = {
      {"the delete question of a failed save", [](TestFlow& f) { f.LaunchDelete(GameSaveUI::REASON_FAILED_SAVE, false); }},
      {"the delete question of a failed load", [](TestFlow& f) { f.LaunchDelete(GameSaveUI::REASON_FAILED_LOAD, false); }},
      {"a delete asked with confirmation", [](TestFlow& f) { f.DeleteSlot(true); }},
      {"the re-allocation question", [](TestFlow& f) { f.LaunchCheck(GameSaveUI::REASON_REALLOCATION); }},
      {"the new-save question", [](TestFlow& f) { f.LaunchCheck(GameSaveUI::REASON_FAILED_LOAD); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogRecorder log;
    c.start(flow);
    ASSERT_GT(RunFlow(flow, boxes), 0);
    EXPECT_TRUE(log.Contains("mMsgBox has NOT been assigned", 'E'));
    EXPECT_TRUE(log.Contains("nothing was deleted or written", 'W'));
    EXPECT_EQ(saved, ReadCard());
    EXPECT_TRUE(flow.IsSaveEnabled());
  }
  // A save goes on without its notice.
  ASSERT_TRUE(flow.DoSave());
  ASSERT_GT(RunFlow(flow, boxes), 0);
  EXPECT_TRUE(flow.LastOperationOk());
}

TEST(GameSaveFlow, ACriticalErrorShowsItsMessageAndShutsTheFlowDown) {
  LevelRequests levels;
  GameScope game;
  FlowScope scope;
  TestFlow& flow = scope.flow;
  BoxAnswers boxes;
  ResetSystemState();
  flow.SetCurrentSlot(0);
  ASSERT_TRUE(flow.DoSave());
  bool injected = false;
  for (s32 i = 0; i < 100 && flow.GetMode() != GameSaveUI::SHUTDOWN; ++i) {
    boxes.Frame();
    flow.Update(false);
    if (!injected && flow.GetStep() == 2) {
      flow.SetError(-4);
      injected = true;
    }
  }
  EXPECT_EQ(GameSaveUI::SHUTDOWN, flow.GetMode());
  EXPECT_EQ(2, flow.GetCriticalError());
  EXPECT_TRUE(boxes.WasShown("WII_NAND_08"));
  EXPECT_EQ(10, GetSystemState());
  ResetSystemState();
}
