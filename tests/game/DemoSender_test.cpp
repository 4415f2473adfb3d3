// The download-play demo sender over a download run of its own, driven
// frame by frame with children reported through the parent library: start,
// progress from sending to boot, child names, status texts by error code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/device/MultiBoot.h"
#include "engine/device/MultiBootParent.h"
#include "game/model/DemoSender.h"
#include "game/model/GameText.h"
#include "tests/game/GameStateFixture.h"
#include "tests/support/Recorders.h"

using gamestate_test::GameScope;

namespace {

const u8 kAddress[6] = {0x00, 0x09, 0xBF, 0x12, 0x34, 0x56};

class DemoSenderTest : public ::testing::Test {
 protected:
  void SetUp() override { MBP_Clear(); }
  void TearDown() override { MBP_Clear(); }

  // The texts of the demo: entry 0 a child's fallback name, 4 the game's
  // name, 5 its introduction.
  static void Describe(DemoSender& sender) {
    ASSERT_TRUE(sender.SetupMessages(6));
    ASSERT_TRUE(sender.SetMessage(DemoSender::kFallbackName, "EMPTY_SLOT"));
    ASSERT_TRUE(sender.SetMessage(DemoSender::kGameName, "BOOT_TITLE"));
    ASSERT_TRUE(sender.SetMessage(DemoSender::kGameIntro, "WII_LOADING"));
    EXPECT_FALSE(sender.SetMessage(6, "BOOT_TITLE"));  // past the capacity
  }
  // Steps until the parent opens its entry phase, then lets one child in and
  // sends; a child that has not finished makes the automatic reboot fail.
  static void ToSending(DemoSender& sender, MultiBoot& run, u32 totalSize, bool finished) {
    for (int frame = 0; frame < 8 && run.GetDownloadState() != MultiBoot::STATE_ENTRY; ++frame) sender.Step();
    ASSERT_EQ(MultiBoot::STATE_ENTRY, run.GetDownloadState());
    MBP_SetTotalSize(totalSize);
    ASSERT_TRUE(MBP_ConnectChild(1, u"kid", kAddress));
    ASSERT_TRUE(MBP_SetChildFlag(1, MBP_BMPTYPE_REQUESTING, true));
    ASSERT_TRUE(MBP_AcceptChild(1));
    sender.Step();
    if (finished) {
      ASSERT_TRUE(MBP_SetChildFlag(1, MBP_BMPTYPE_FINISHED, true));
    }
    sender.Step();
    ASSERT_TRUE(sender.IsSending() || run.GetDownloadState() == MultiBoot::STATE_ERROR);
  }
};

}  // namespace

TEST_F(DemoSenderTest, StartNamesTheDemoFilesAndCountsOnlyARunThatStarts) {
  GameScope game;
  MultiBoot run;
  DemoSender sender(&run);
  // Without its texts the demo still starts, with an empty name.
  ASSERT_TRUE(sender.Start(3));
  EXPECT_TRUE(sender.IsStarted());
  EXPECT_STREQ("/demo_3.srl", sender.GetBootImage());
  EXPECT_STREQ("/demo_3.ico", sender.GetIcon());
  EXPECT_STREQ("/demo_3.plt", sender.GetPalette());
  EXPECT_STREQ("/demo_3.srl", run.GetGameInfo().bootImage);
  EXPECT_EQ(nullptr, sender.GetChildName(0));  // no child, no fallback text
  sender.Stop();
  EXPECT_FALSE(sender.IsStarted());
  // A run that cannot start is not counted as started.
  run.Destroy();
  LogRecorder log;
  EXPECT_FALSE(sender.Start(4));
  EXPECT_FALSE(sender.IsStarted());
  EXPECT_TRUE(log.Contains("DemoSender::Start: the download of demo 4 does not start", 'E'));
  EXPECT_EQ(0u, sender.GetProgress());
  EXPECT_STREQ("", sender.GetStatusText());
}

TEST_F(DemoSenderTest, ADownloadIsReportedFromSendingToBoot) {
  GameScope game;
  MultiBoot run;
  DemoSender sender(&run);
  Describe(sender);
  ASSERT_TRUE(sender.Start(1));
  EXPECT_TRUE(sender.IsStarted());
  EXPECT_EQ(DemoSender::kDemoGroupId, run.GetGameInfo().ggid);
  EXPECT_EQ(2u, run.GetGameInfo().maxPlayers);
  EXPECT_EQ(0u, sender.GetProgress());
  ASSERT_NO_FATAL_FAILURE(ToSending(sender, run, 4000, true));
  ASSERT_TRUE(sender.IsSending());
  EXPECT_EQ(1u, sender.GetChildCount());
  EXPECT_STREQ("kid", sender.GetChildName(0));
  EXPECT_STREQ(GameText::Get("EMPTY_SLOT"), sender.GetChildName(4));  // not connected: the fallback
  // Sending stops short of 100; the reboot shows 99.
  u32 most = 0;
  for (int frame = 0; frame < 40 && !sender.IsSent(); ++frame) {
    if (sender.IsSending()) most = std::max(most, sender.GetProgress());
    sender.Step();
  }
  EXPECT_LE(most, 98u);
  ASSERT_TRUE(sender.IsSent());
  EXPECT_EQ(99u, sender.GetProgress());
  EXPECT_FALSE(sender.IsDone());
  ASSERT_TRUE(MBP_ChangeState(MBP_STATE_COMPLETE));
  sender.Step();
  ASSERT_TRUE(sender.IsBooted());
  EXPECT_EQ(100u, sender.GetProgress());
  EXPECT_TRUE(sender.IsDone());
  sender.Stop();
  EXPECT_FALSE(sender.IsStarted());
  EXPECT_EQ(100u, sender.GetProgress());  // done stays done
}

TEST_F(DemoSenderTest, TheStatusTextIsTheOneOfTheRunsErrorCode) {
  GameScope game;
  MultiBoot run;
  DemoSender sender(&run);
  Describe(sender);
  ASSERT_TRUE(sender.Start(2));
  ASSERT_NO_FATAL_FAILURE(ToSending(sender, run, 10000, false));
  // The child never finishes: the automatic reboot fails into the error state.
  for (int frame = 0; frame < 4 && !sender.IsError(); ++frame) sender.Step();
  ASSERT_TRUE(sender.IsError());
  const u32 code = run.GetErrorCode();
  ASSERT_TRUE(sender.SetupStatusTexts(2));
  ASSERT_TRUE(sender.SetStatusText(0, "WII_NAND_03", static_cast<u16>(code + 1)));
  ASSERT_TRUE(sender.SetStatusText(1, "WII_NAND_07", static_cast<u16>(code)));
  EXPECT_STREQ(GameText::Get("WII_NAND_07"), sender.GetStatusText());
  sender.ReleaseStatusTexts();
  EXPECT_STREQ("", sender.GetStatusText());
}
