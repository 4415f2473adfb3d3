// Download play: the parent library's states, bitmaps and refusals, and the
// download object driven frame by frame from the channel search to the
// reboot, with children reported through the parent's child events.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/device/MultiBoot.h"
#include "engine/device/MultiBootParent.h"
#include "engine/device/WHEmulator.h"
#include "tests/device/LinkFixture.h"
#include "tests/support/Recorders.h"

namespace {

// The default child address. Tests find children by it through MBP_IdOfAddress and compare copies
// of it byte for byte.
const u8 kAddress[6] = {0x00, 0x09, 0xBF, 0x12, 0x34, 0x56};

// Every test starts and ends with a stopped, empty parent.
class ParentTest : public ::testing::Test {
 protected:
  // The parent library keeps global state, so clearing it both before and after keeps each test
  // from seeing children or states left by another.
  void SetUp() override { MBP_Clear(); }
  void TearDown() override { MBP_Clear(); }

  // An ASSERT here ends only this helper, not the calling test, so a refused child shows up as a
  // failure but the test goes on.
  static void Child(u16 id, const char16_t* name = u"kid", const u8* address = kAddress) {
    ASSERT_TRUE(MBP_ConnectChild(id, name, address));
  }
};

TEST_F(ParentTest, InitAcceptsOneToFifteenChildren) {
  // Every accepted count leaves the parent idle with a 492-byte packet size. Init also clears the
  // total size of 77 set just before it.
  for (u16 count : {1, 2, 8, 15}) {
    SCOPED_TRACE(count);
    MBP_Clear();
    MBP_SetTotalSize(77);
    EXPECT_TRUE(MBP_Init(0x1234, 1, count, nullptr));
    EXPECT_EQ(MBP_GetState(), MBP_STATE_IDLE);
    EXPECT_EQ(MBP_PacketSize(), 492u);
    EXPECT_EQ(MBP_TotalSize(), 0u);  // the parent starts cleared
  }
  // Counts of 0 and above 15 raise exactly one assert with this message, and leave the parent
  // stopped with no packet size.
  for (u16 count : {0, 16, 255}) {
    SCOPED_TRACE(count);
    MBP_Clear();
    AssertRecorder asserts;
    EXPECT_FALSE(MBP_Init(0x1234, 1, count, nullptr));
    ASSERT_EQ(asserts.count(), 1u);
    EXPECT_EQ(asserts.last().msg, "MBP_Init() maxChilds out of range");
    EXPECT_EQ(MBP_GetState(), MBP_STATE_STOP);
    EXPECT_EQ(MBP_PacketSize(), 0u);
  }
}

TEST_F(ParentTest, StatesChangeWithALogLineAndOnlyInRange) {
  LogRecorder log;
  // Each state change writes a log line at level 'I' naming the old and the new state.
  ASSERT_TRUE(MBP_Init(1, 1, 3, nullptr));
  EXPECT_TRUE(log.Contains("MBP_STATE_STOP -> MBP_STATE_IDLE", 'I'));
  EXPECT_TRUE(MBP_Start(nullptr, 13));
  EXPECT_TRUE(log.Contains("MBP_STATE_IDLE -> MBP_STATE_ENTRY", 'I'));

  AssertRecorder asserts;
  // Three refusals follow, each with one assert: a second Start from outside idle, then
  // MBP_STATE_NUM itself and a value far above it. None of them moves the parent out of ENTRY.
  EXPECT_FALSE(MBP_Start(nullptr, 13));  // only from idle
  EXPECT_FALSE(MBP_ChangeState(MBP_STATE_NUM));
  EXPECT_FALSE(MBP_ChangeState(0xFFFFFFFFu));
  EXPECT_EQ(asserts.count(), 3u);
  EXPECT_EQ(MBP_GetState(), MBP_STATE_ENTRY);

  // An in-range state is taken as given, and Abort from ERROR leads to CANCEL.
  EXPECT_TRUE(MBP_ChangeState(MBP_STATE_ERROR));
  EXPECT_EQ(MBP_GetState(), MBP_STATE_ERROR);
  MBP_Abort();
  EXPECT_EQ(MBP_GetState(), MBP_STATE_CANCEL);
}

TEST_F(ParentTest, BitmapsAreReadOnlyInRange) {
  Child(3);
  // Child 3 sets bit 3 (0x8) in each bitmap it appears in. Connecting sets the connected bit, and
  // the flag call sets the booting bit.
  ASSERT_TRUE(MBP_SetChildFlag(3, MBP_BMPTYPE_BOOTING, true));
  EXPECT_EQ(MBP_GetChildBmp(MBP_BMPTYPE_CONNECTED), 1u << 3);
  EXPECT_EQ(MBP_GetChildBmp(MBP_BMPTYPE_BOOTING), 1u << 3);

  AssertRecorder asserts;
  // A bitmap type at or past MBP_BMPTYPE_NUM reads as 0, with one assert per call.
  EXPECT_EQ(MBP_GetChildBmp(MBP_BMPTYPE_NUM), 0u);
  EXPECT_EQ(MBP_GetChildBmp(100), 0u);
  EXPECT_EQ(asserts.count(), 2u);

  MBPConnectState state;
  // GetConnectState reports STOP because this test never called MBP_Init, even though a child is
  // connected.
  MBP_GetConnectState(&state);
  EXPECT_EQ(state.state, MBP_STATE_STOP);
  EXPECT_EQ(state.bmp[MBP_BMPTYPE_CONNECTED], 1u << 3);
  EXPECT_EQ(state.bmp[MBP_BMPTYPE_BOOTING], 1u << 3);
  EXPECT_EQ(state.bmp[MBP_BMPTYPE_ENTERED], 0u);
}

TEST_F(ParentTest, ChildIdsOutsideOneToFifteenAreRefused) {
  Child(1);
  Child(15);
  MBPConnectState before;
  MBP_GetConnectState(&before);
  // Eight calls that take a child id, each tried with ids outside 1..15. Every call must fail with
  // exactly one assert.
  const std::vector<std::pair<const char*, std::function<bool(u16)>>> calls = {
      {"ConnectChild", [](u16 id) { return MBP_ConnectChild(id, u"x", kAddress); }},
      {"DropChild", [](u16 id) { return MBP_DropChild(id); }},
      {"WM_Disconnect", [](u16 id) { return WM_Disconnect(id); }},
      {"SetChildFlag", [](u16 id) { return MBP_SetChildFlag(id, MBP_BMPTYPE_ENTERED, true); }},
      {"AcceptChild", [](u16 id) { return MBP_AcceptChild(id); }},
      {"ChildStateOf", [](u16 id) { return MBP_ChildStateOf(id) != MBP_CHILDSTATE_NONE; }},
      {"ChildRecord",
       [](u16 id) {
         MBPChildInfo info;
         return MBP_ChildRecord(id, &info);
       }},
      {"ChildAddress",
       [](u16 id) {
         u8 address[6];
         return MBP_ChildAddress(id, address);
       }},
  };
  for (const auto& call : calls) {
    for (u16 id : {0, 16, 31, 0xFFFF}) {
      SCOPED_TRACE(std::string(call.first) + " " + std::to_string(id));
      AssertRecorder asserts;
      EXPECT_FALSE(call.second(id));
      EXPECT_EQ(asserts.count(), 1u);
    }
  }
  MBPConnectState after;
  MBP_GetConnectState(&after);
  // The refusals must leave the whole connect state, every bitmap included, byte for byte as it
  // was before.
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(ParentTest, AChildsStateIsItsFirstBitInOrder) {
  const struct {
    std::vector<u32> flags;
    u32 state;
  } cases[] = {
      {{}, MBP_CHILDSTATE_CONNECTED},
      {{MBP_BMPTYPE_BOOTING}, MBP_CHILDSTATE_BOOTING},
      {{MBP_BMPTYPE_FINISHED, MBP_BMPTYPE_BOOTING}, MBP_CHILDSTATE_FINISHED},
      {{MBP_BMPTYPE_DOWNLOADING, MBP_BMPTYPE_FINISHED}, MBP_CHILDSTATE_DOWNLOADING},
      {{MBP_BMPTYPE_ENTERED, MBP_BMPTYPE_DOWNLOADING}, MBP_CHILDSTATE_ENTERED},
      {{MBP_BMPTYPE_REQUESTING, MBP_BMPTYPE_ENTERED, MBP_BMPTYPE_BOOTING}, MBP_CHILDSTATE_REQUESTING},
  };
  EXPECT_EQ(MBP_ChildStateOf(7), MBP_CHILDSTATE_NONE);
  EXPECT_FALSE(MBP_SetChildFlag(7, MBP_BMPTYPE_ENTERED, true));  // not connected
  // Worked from the cases: a child's state comes from its highest set flag, in the order
  // requesting, entered, downloading, finished, booting. It is CONNECTED when none is set, so
  // finished plus booting reads FINISHED.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    MBP_Clear();
    Child(7);
    for (u32 flag : c.flags) ASSERT_TRUE(MBP_SetChildFlag(7, flag, true));
    EXPECT_EQ(MBP_ChildStateOf(7), c.state);
    EXPECT_EQ(MBP_ChildStateOf(6), MBP_CHILDSTATE_NONE);
  }
  // Dropping the child clears it from every bitmap, not only the connected one.
  MBP_DropChild(7);
  EXPECT_EQ(MBP_ChildStateOf(7), MBP_CHILDSTATE_NONE);
  for (u32 type = 0; type < MBP_BMPTYPE_NUM; ++type) EXPECT_EQ(MBP_GetChildBmp(type), 0u) << type;
}

TEST_F(ParentTest, RecordsAndAddressesBelongToConnectedChildren) {
  const u8 other[6] = {1, 2, 3, 4, 5, 6};
  Child(2, u"Anna", kAddress);
  Child(9, u"Bertholdine", other);  // longer than a name holds
  MBPChildInfo info;
  ASSERT_TRUE(MBP_ChildRecord(9, &info));
  // A name holds 10 characters, so the 11-letter name keeps its first 10.
  EXPECT_EQ(std::u16string(info.name, 10), u"Bertholdin");
  EXPECT_EQ(info.playerNo, 9u);
  u8 address[6];
  ASSERT_TRUE(MBP_ChildAddress(2, address));
  EXPECT_EQ(std::memcmp(address, kAddress, 6), 0);
  // MBP_IdOfAddress maps an address back to its child's id. It gives 0 once no connected child has
  // that address.
  EXPECT_EQ(MBP_IdOfAddress(other), 9u);
  EXPECT_EQ(MBP_IdOfAddress(kAddress), 2u);
  EXPECT_TRUE(MBP_AnyChild());

  LogRecorder log;
  // WM_Disconnect removes the child at once and logs a line. After that, its record, its address
  // and its id lookup all fail.
  EXPECT_TRUE(WM_Disconnect(9));
  EXPECT_TRUE(log.Contains(" WM_Disconnect 9", 'I'));
  EXPECT_EQ(MBP_IdOfAddress(other), 0u);
  EXPECT_FALSE(MBP_ChildRecord(9, &info));
  EXPECT_FALSE(MBP_ChildAddress(9, address));
  MBP_DropChild(2);
  EXPECT_FALSE(MBP_AnyChild());
}

TEST_F(ParentTest, SendingDropsChildrenThatDidNotAskToEnter) {
  ASSERT_TRUE(MBP_Init(1, 1, 15, nullptr));
  ASSERT_TRUE(MBP_Start(nullptr, 13));
  Child(1);  // only connected
  Child(2);  // asking to enter
  Child(3);  // asked and was let in
  Child(4);  // downloading without having entered
  ASSERT_TRUE(MBP_SetChildFlag(2, MBP_BMPTYPE_REQUESTING, true));
  ASSERT_TRUE(MBP_SetChildFlag(3, MBP_BMPTYPE_REQUESTING, true));
  ASSERT_TRUE(MBP_SetChildFlag(4, MBP_BMPTYPE_DOWNLOADING, true));
  LogRecorder log;
  EXPECT_FALSE(MBP_AcceptChild(1));  // never asked
  EXPECT_TRUE(MBP_AcceptChild(3));
  EXPECT_TRUE(log.Contains("accept child 3", 'I'));
  EXPECT_EQ(MBP_ChildStateOf(3), MBP_CHILDSTATE_ENTERED);

  // Sending keeps only children that requested or entered, here 2 and 3, so the bitmap is
  // (1<<2)|(1<<3) = 0x0C. Child 1 never asked and child 4 downloaded without entering, so each is
  // disconnected with its own log line, and the downloading bitmap is cleared.
  MBP_BeginSending();
  EXPECT_EQ(MBP_GetState(), MBP_STATE_DATASENDING);
  EXPECT_EQ(MBP_GetChildBmp(MBP_BMPTYPE_CONNECTED), (1u << 2) | (1u << 3));
  EXPECT_EQ(MBP_GetChildBmp(MBP_BMPTYPE_DOWNLOADING), 0u);
  EXPECT_TRUE(log.Contains(" WM_Disconnect 1", 'I'));
  EXPECT_TRUE(log.Contains(" WM_Disconnect 4", 'I'));
}

TEST_F(ParentTest, RebootNeedsAChildThatFinished) {
  for (bool finished : {false, true}) {
    SCOPED_TRACE(finished);
    MBP_Clear();
    ASSERT_TRUE(MBP_Init(1, 1, 2, nullptr));
    Child(5);
    ASSERT_TRUE(MBP_SetChildFlag(5, MBP_BMPTYPE_DOWNLOADING, true));
    if (finished) {
      ASSERT_TRUE(MBP_SetChildFlag(5, MBP_BMPTYPE_FINISHED, true));
    }
    // BeginReboot reaches REBOOTING only when a downloading child has also finished. Otherwise the
    // parent goes to ERROR.
    MBP_BeginReboot();
    EXPECT_EQ(MBP_GetState(), finished ? MBP_STATE_REBOOTING : MBP_STATE_ERROR);
  }
}

// ---------------------------------------------------------------------------
// The download object.

class MultiBootTest : public ParentTest {
 protected:
  // A download ready to Init: boot image, game id 0x00400010, four players.
  static void Describe(MultiBoot& mb, u8 maxPlayers = 4) {
    // A nonzero game id is needed. With 0, SetGameInfo warns and IsReady stays false, as a later
    // test shows.
    mb.SetBootInfo("demo.srl", "icon.char", "icon.plt", 0x00400010);
    mb.SetGameInfo("Dorvelkin Demo", "A short drive", maxPlayers, "Papa");
  }
  // Updates until the parent library opens its entry phase.
  static void ToEntry(MultiBoot& mb) {
    Describe(mb);
    ASSERT_TRUE(mb.Init());
    // Up to eight frames are allowed. In the channel-search test, five Update calls take a fresh
    // Init to ENTRY.
    for (int frame = 0; frame < 8 && mb.GetDownloadState() != MultiBoot::STATE_ENTRY; ++frame) mb.Update();
    ASSERT_EQ(mb.GetDownloadState(), MultiBoot::STATE_ENTRY);
  }
  // A child that joined, asked to enter and was let in.
  static void EnteredChild(u16 id) {
    // Requesting must come first, because AcceptChild refuses a child that never asked.
    Child(id);
    ASSERT_TRUE(MBP_SetChildFlag(id, MBP_BMPTYPE_REQUESTING, true));
    ASSERT_TRUE(MBP_AcceptChild(id));
  }
};

TEST_F(MultiBootTest, ReadyNeedsBothDescriptions) {
  {
    MultiBoot mb;
    EXPECT_FALSE(mb.IsReady());
    mb.SetBootInfo("demo.srl", nullptr, nullptr, 7);
    EXPECT_FALSE(mb.IsReady());
    // With the boot info set first, game info with a null parent name is enough to be ready.
    mb.SetGameInfo("Game", "Intro", 4, nullptr);
    EXPECT_TRUE(mb.IsReady());
    EXPECT_EQ(mb.GetParentName(), nullptr);
  }
  // Boot information after the game information: ready only with room for a
  // child.
  for (u8 players : {0, 1, 2, 16}) {
    SCOPED_TRACE(static_cast<int>(players));
    MultiBoot mb;
    mb.SetGameInfo("Game", "Intro", players, "P");
    EXPECT_FALSE(mb.IsReady());  // no boot image yet
    mb.SetBootInfo("demo.srl", nullptr, nullptr, 7);
    EXPECT_EQ(mb.IsReady(), players > 1);
  }
  {
    LogRecorder log;
    MultiBoot mb;
    // A game id of 0 counts as not assigned. SetGameInfo logs a warning at level 'W', and the
    // object never becomes ready.
    mb.SetBootInfo("demo.srl", nullptr, nullptr, 0);
    mb.SetGameInfo("Game", "Intro", 4, nullptr);
    EXPECT_FALSE(mb.IsReady());
    EXPECT_TRUE(log.Contains("MultiBoot::SetGameInfo() GGID not assigned!", 'W'));
  }
}

TEST_F(MultiBootTest, DescriptionTextsAreConvertedAndBounded) {
  MultiBoot mb;
  const std::string longName(200, 'n');
  mb.SetBootInfo("demo.srl", "i", "p", 3);
  // Both texts are given 200 characters. The name keeps 47, the intro 95 and the parent name 9,
  // all as 16-bit characters.
  mb.SetGameInfo(longName.c_str(), longName.c_str(), 4, "ParentNameTooLong");
  const MBGameInfo& info = mb.GetGameInfo();
  EXPECT_EQ(std::u16string(info.gameName), std::u16string(47, u'n'));
  EXPECT_EQ(std::u16string(info.gameIntro), std::u16string(95, u'n'));
  EXPECT_EQ(std::u16string(mb.GetParentName()), u"ParentNam");
  EXPECT_STREQ(info.bootImage, "demo.srl");
  EXPECT_EQ(info.ggid, 3u);
  EXPECT_EQ(info.maxPlayers, 4u);

  // Reset sets every description back to null, so IsReady is false until both are set again.
  mb.Reset();
  EXPECT_EQ(mb.GetGameInfo().gameName, nullptr);
  EXPECT_EQ(mb.GetGameInfo().bootImage, nullptr);
  EXPECT_EQ(mb.GetParentName(), nullptr);
  EXPECT_FALSE(mb.IsReady());
}

TEST_F(MultiBootTest, GameParametersOverThirtyTwoBytesAreRefused) {
  MultiBoot mb;
  u8 bytes[40];
  for (u8 i = 0; i < 40; ++i) bytes[i] = static_cast<u8>(i + 1);
  ASSERT_TRUE(mb.SetGameParameter(bytes, 32));
  EXPECT_EQ(std::memcmp(mb.GetGameInfo().userParam, bytes, 32), 0);
  const u8 zeros[32] = {};
  AssertRecorder asserts;
  // More than 32 bytes, or a null source, is refused with one assert each and leaves the stored
  // parameter as it was.
  EXPECT_FALSE(mb.SetGameParameter(zeros, 33));
  EXPECT_FALSE(mb.SetGameParameter(nullptr, 4));
  EXPECT_EQ(asserts.count(), 2u);
  EXPECT_EQ(std::memcmp(mb.GetGameInfo().userParam, bytes, 32), 0);  // untouched
  // Worked: copying 3 bytes keeps 1, 2, 3 and zeroes from index 3 on, where the 4 from the earlier
  // copy stood.
  EXPECT_TRUE(mb.SetGameParameter(bytes, 3));
  EXPECT_EQ(mb.GetGameInfo().userParam[3], 0u);  // the rest cleared
}

TEST_F(MultiBootTest, WrongCallOrdersAreLoggedAndChangeNothing) {
  MultiBoot mb;
  LogRecorder log;
  // Init before the descriptions logs an error at level 'E' and leaves the object uninitialised.
  // FindBestChannel likewise needs Init first.
  EXPECT_FALSE(mb.Init());
  EXPECT_TRUE(log.Contains("MultiBoot::Init() Init must be called AFTER SetBootInfo or SetGameInfo!", 'E'));
  EXPECT_FALSE(mb.IsInitialised());
  EXPECT_FALSE(mb.FindBestChannel());
  EXPECT_TRUE(log.Contains("MultiBoot::FindBestChannel() MultiBoot::Init must be called before this!", 'E'));
  for (int frame = 0; frame < 3; ++frame) mb.Update();  // the link never started
  EXPECT_EQ(mb.GetDownloadState(), MultiBoot::STATE_RESET);
  EXPECT_EQ(mb.GetLinkState(), 0u);
  EXPECT_EQ(MBP_GetState(), MBP_STATE_STOP);
  EXPECT_TRUE(mb.End());  // nothing begun

  // Ready, but more players than the parent takes children.
  mb.SetBootInfo("demo.srl", nullptr, nullptr, 7);
  mb.SetGameInfo("Game", "Intro", 17, nullptr);
  ASSERT_TRUE(mb.IsReady());
  log.clear();
  // 17 players make the object ready but exceed the 15 children MBP_Init takes. Init fails with
  // some log output, and the link stays at state 0.
  EXPECT_FALSE(mb.Init());
  EXPECT_FALSE(log.records().empty());
  EXPECT_EQ(mb.GetLinkState(), 0u);
}

TEST_F(MultiBootTest, TheChannelSearchEndsWithChannelThirteen) {
  MultiBoot mb;
  Describe(mb);
  ASSERT_TRUE(mb.Init());
  EXPECT_TRUE(mb.IsInitialised());
  // The link is at state 1 after Init, goes to 7 while the channel search runs, and returns to 1
  // once the search settles.
  EXPECT_EQ(mb.GetLinkState(), 1u);

  mb.Update();
  EXPECT_EQ(mb.GetDownloadState(), MultiBoot::STATE_INITIALISED);
  EXPECT_EQ(mb.GetLinkState(), 7u);
  // The channel reads 0 until the search settles on 13.
  EXPECT_EQ(mb.GetChannel(), 0u);

  mb.Update();  // the search settles
  EXPECT_EQ(mb.GetChannel(), 13u);
  EXPECT_EQ(mb.GetLinkState(), 1u);
  EXPECT_EQ(mb.GetDownloadState(), MultiBoot::STATE_INITIALISED);

  mb.Update();  // and the parent opens
  EXPECT_EQ(mb.GetDownloadState(), MultiBoot::STATE_LIBRARY_READY);
  EXPECT_EQ(MBP_GetState(), MBP_STATE_IDLE);
  // The parent opens with the same 492-byte packet size seen in the parent library tests.
  EXPECT_EQ(MBP_PacketSize(), 492u);

  mb.Update();
  EXPECT_EQ(mb.GetDownloadState(), MultiBoot::STATE_STARTED);
  EXPECT_EQ(MBP_GetState(), MBP_STATE_ENTRY);
  // Starting the parent raises the link level to 3. It stays there while the download runs and
  // falls to 0 only when the download completes.
  EXPECT_EQ(mb.GetLinkLevel(), 3u);
  mb.Update();
  EXPECT_EQ(mb.GetDownloadState(), MultiBoot::STATE_ENTRY);

  // A search asked for again also ends at once.
  mb.StartChannelSearch();
  EXPECT_EQ(mb.GetLinkState(), 7u);
  mb.Reset();
  ASSERT_EQ(mb.GetDownloadState(), MultiBoot::STATE_RESET);
  Describe(mb);
  mb.Update();  // link not idle: waits
  EXPECT_EQ(mb.GetDownloadState(), MultiBoot::STATE_RESET);
  mb.StartChannelSearch();
}

TEST_F(MultiBootTest, ADownloadRunsFromEntryToReboot) {
  MultiBoot mb;
  mb.SetAutoStart(true);
  mb.SetAutoReboot(true);
  ASSERT_NO_FATAL_FAILURE(ToEntry(mb));
  // The total is set only after the parent has opened, because MBP_Init clears it.
  MBP_SetTotalSize(10000);

  mb.Update();  // no child entered yet: entry stays open
  EXPECT_EQ(MBP_GetState(), MBP_STATE_ENTRY);
  Child(1);     // a child that never asks to enter is dropped at sending
  ASSERT_NO_FATAL_FAILURE(EnteredChild(2));
  EXPECT_EQ(mb.GetChildCount(), 2u);
  // With one entered child and auto start, this frame begins sending. That drops child 1 and
  // leaves a count of 1.
  mb.Update();
  EXPECT_EQ(MBP_GetState(), MBP_STATE_DATASENDING);
  EXPECT_EQ(mb.GetChildCount(), 1u);
  EXPECT_EQ(mb.GetProgress(), 0u);  // not sending yet

  mb.Update();
  EXPECT_EQ(mb.GetDownloadState(), MultiBoot::STATE_SENDING);
  // Worked: 984 is twice the 492-byte packet size, and 984 * 100 / 10000 = 9.84 is reported as 9.
  EXPECT_EQ(mb.GetBytesSent(), 984u);
  EXPECT_EQ(mb.GetProgress(), 9u);
  // The one child has not finished: the reboot fails into the error state.
  EXPECT_EQ(MBP_GetState(), MBP_STATE_ERROR);
  // The next frame sees the parent in ERROR, moves the download to ERROR, cancels the parent and
  // copies the parent's error code.
  mb.Update();
  EXPECT_EQ(mb.GetDownloadState(), MultiBoot::STATE_ERROR);
  EXPECT_EQ(MBP_GetState(), MBP_STATE_CANCEL);
  EXPECT_EQ(mb.GetErrorCode(), MBP_ErrorCode());
}

TEST_F(MultiBootTest, ACompleteDownloadEndsAndStopsTheLink) {
  MultiBoot mb;
  mb.SetAutoStart(true);
  ASSERT_NO_FATAL_FAILURE(ToEntry(mb));
  // Worked: at 984 bytes per frame, 2000 bytes go out as 984, then 1968, then the last 32, so the
  // four frames run below end at 100 percent.
  MBP_SetTotalSize(2000);
  ASSERT_NO_FATAL_FAILURE(EnteredChild(4));
  mb.Update();
  ASSERT_EQ(MBP_GetState(), MBP_STATE_DATASENDING);
  // The child is marked finished while sending runs, so the later reboot can succeed.
  ASSERT_TRUE(MBP_SetChildFlag(4, MBP_BMPTYPE_FINISHED, true));
  for (int frame = 0; frame < 4; ++frame) mb.Update();
  EXPECT_EQ(mb.GetProgress(), 100u);
  EXPECT_EQ(MBP_GetState(), MBP_STATE_DATASENDING);  // no automatic reboot

  mb.SetAutoReboot(true);
  mb.Update();
  EXPECT_EQ(MBP_GetState(), MBP_STATE_REBOOTING);
  mb.Update();
  EXPECT_EQ(mb.GetDownloadState(), MultiBoot::STATE_REBOOTING);
  EXPECT_EQ(mb.GetLinkLevel(), 3u);
  // End refuses while the children reboot.
  EXPECT_FALSE(mb.End());

  // The children report their boot: the parent completes.
  ASSERT_TRUE(MBP_ChangeState(MBP_STATE_COMPLETE));
  mb.Update();
  EXPECT_EQ(mb.GetDownloadState(), MultiBoot::STATE_COMPLETE);
  EXPECT_EQ(mb.GetLinkLevel(), 0u);
  // Once the download is complete, End succeeds and the link returns to state 0.
  EXPECT_TRUE(mb.End());
  EXPECT_EQ(mb.GetLinkState(), 0u);
}

TEST_F(MultiBootTest, ProgressNeverPassesOneHundred) {
  // The totals are 0, amounts below, at and just above one frame's 984 bytes, and amounts far
  // beyond what 40 frames carry.
  for (u32 total : {0u, 1u, 491u, 984u, 985u, 10000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(total);
    MBP_Clear();
    MultiBoot mb;
    mb.SetAutoStart(true);
    ASSERT_NO_FATAL_FAILURE(ToEntry(mb));
    MBP_SetTotalSize(total);
    ASSERT_NO_FATAL_FAILURE(EnteredChild(1));
    u32 last = 0;
    for (int frame = 0; frame < 40; ++frame) {
      mb.Update();
      const u32 progress = mb.GetProgress();
      EXPECT_LE(progress, 100u);
      // Progress never falls between frames, and the bytes sent never pass the total.
      EXPECT_GE(progress, last);
      EXPECT_LE(mb.GetBytesSent(), total);
      last = progress;
    }
    // Worked: 40 frames carry at most 40 * 984 = 39360 bytes, so only totals from 1 to 39360 must
    // reach 100. The totals 0 and 0xFFFFFFFF are held only to the bounds.
    if (total > 0 && total <= 40u * 984u) {
      EXPECT_EQ(last, 100u);
    }
    // A total that shrinks under what was sent still reads at most 100.
    MBP_SetTotalSize(total / 3);
    EXPECT_LE(mb.GetProgress(), 100u);
  }
}

TEST_F(MultiBootTest, EndCancelsAnOpenDownloadForGood) {
  for (bool sending : {false, true}) {
    SCOPED_TRACE(sending);
    MBP_Clear();
    MultiBoot mb;
    mb.SetAutoStart(sending);
    ASSERT_NO_FATAL_FAILURE(ToEntry(mb));
    if (sending) {
      ASSERT_NO_FATAL_FAILURE(EnteredChild(1));
      mb.Update();
      ASSERT_EQ(MBP_GetState(), MBP_STATE_DATASENDING);
    }
    // End during entry or during sending starts a cancel and returns false. The object then stays
    // CANCELLING through later frames, and End keeps returning false.
    EXPECT_FALSE(mb.End());
    EXPECT_EQ(mb.GetDownloadState(), MultiBoot::STATE_CANCELLING);
    EXPECT_EQ(MBP_GetState(), MBP_STATE_CANCEL);
    for (int frame = 0; frame < 3; ++frame) {
      mb.Update();
      EXPECT_FALSE(mb.End());
      EXPECT_EQ(mb.GetDownloadState(), MultiBoot::STATE_CANCELLING);
    }
  }
}

TEST_F(MultiBootTest, AStoppedParentStopsTheLinkAndReturnsToReset) {
  MultiBoot mb;
  ASSERT_NO_FATAL_FAILURE(ToEntry(mb));
  MBP_Clear();  // the parent stops under the download
  // The first frame after the stop finalizes the idle link but leaves the download state as it
  // was. The second frame returns the download to RESET.
  mb.Update();
  EXPECT_EQ(mb.GetLinkState(), 0u);  // idle link finalized
  EXPECT_EQ(mb.GetDownloadState(), MultiBoot::STATE_ENTRY);
  mb.Update();
  EXPECT_EQ(mb.GetDownloadState(), MultiBoot::STATE_RESET);
  EXPECT_TRUE(mb.End());

  // A link in a state the parent cannot stop from is reported, not touched.
  ASSERT_NO_FATAL_FAILURE(ToEntry(mb));
  MBP_Clear();
  mb.StartChannelSearch();
  AssertRecorder asserts;
  // With a search running, the link is at state 7. The frame asserts once and leaves both the link
  // and the download state unchanged.
  mb.Update();
  EXPECT_EQ(asserts.count(), 1u);
  EXPECT_EQ(mb.GetLinkState(), 7u);
  EXPECT_EQ(mb.GetDownloadState(), MultiBoot::STATE_ENTRY);
}

TEST_F(MultiBootTest, ChildNamesByIndex) {
  MultiBoot mb;
  Child(15, u"Zoe");
  Child(1, u"TenLetters");
  // Names are looked up by index, which is the child id minus one, so index 14 is child 15 and
  // index 0 is child 1. A 10-letter name fits whole.
  EXPECT_STREQ(mb.GetChildName(14), "Zoe");
  EXPECT_STREQ(mb.GetChildName(0), "TenLetters");
  EXPECT_EQ(mb.GetChildName(5), nullptr);  // not connected
  AssertRecorder asserts;
  // Indexes from 15 up have no child id and raise one assert each, unlike an index whose child is
  // only absent.
  EXPECT_EQ(mb.GetChildName(15), nullptr);
  EXPECT_EQ(mb.GetChildName(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(asserts.count(), 2u);
  EXPECT_EQ(mb.GetChildCount(), 2u);
}

TEST_F(MultiBootTest, ADestroyedLinkLeavesAQuietObject) {
  MultiBoot mb;
  Describe(mb);
  // Once the link is destroyed, every call does nothing. Init fails, Update leaves link state 0,
  // End succeeds, and a second Destroy is allowed.
  mb.Destroy();
  EXPECT_EQ(mb.GetLink(), nullptr);
  EXPECT_FALSE(mb.Init());
  mb.StartChannelSearch();
  mb.Update();
  EXPECT_EQ(mb.GetLinkState(), 0u);
  EXPECT_TRUE(mb.End());
  mb.Destroy();
}

TEST_F(MultiBootTest, LinkEventsConnectAndDropChildren) {
  const struct {
    u16 code;
    u16 aid;
    u16 connected;  // the connected bitmap after the event
  } steps[] = {
      {WH_EVENT_JOINED, 1, 0x0002},
      {WH_EVENT_JOINED, 15, 0x8002},
      {WH_EVENT_JOINED, 0, 0x8002},   // the parent's own id
      {WH_EVENT_JOINED, 16, 0x8002},  // no such child
      {WH_EVENT_SOCKET_ERROR, 1, 0x8002},
      {WH_EVENT_LEFT, 1, 0x8000},
      {WH_EVENT_LEFT, 31, 0x8000},
      {WH_EVENT_LEFT, 15, 0x0000},
  };
  AssertRecorder asserts;
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << step.code << " " << step.aid);
    // OnLinkEvent is static, so events reach the parent without a download object. JOINED connects
    // aids 1..15 (0x8002 is bits 15 and 1) and LEFT drops them. Aid 0, out-of-range aids and
    // socket errors leave the bitmap unchanged.
    MultiBoot::OnLinkEvent(WHEvent{8, step.code, step.aid}, nullptr);
    EXPECT_EQ(MBP_GetChildBmp(MBP_BMPTYPE_CONNECTED), step.connected);
  }
  EXPECT_TRUE(asserts.empty());  // the reader threads never report
}

// Two children join the download's link on loopback (every port ephemeral)
// and become the parent's children 1 and 2; one leaves and is dropped.
TEST_F(MultiBootTest, ChildrenOfTheLinkOnLoopbackAreTheDownloadsChildren) {
  LoopbackSettings loopback;
  RawUdp beacons;  // takes the parent's beacons
  LoopbackSettings::SetScanPort(beacons.Port());
  // The thread count is taken after the threads have settled, so it can be compared once every
  // link is gone.
  const int threadsBefore = SettledThreadCount();
  {
    MultiBoot mb;
    mb.SetAutoStart(true);
    ASSERT_NO_FATAL_FAILURE(ToEntry(mb));  // Init installed the link's event callback
    WHEmulator* link = mb.GetLink();
    ASSERT_TRUE(link->InitTransferBuffer(2, 4));
    // The parent connects on loopback, and its data port is then shared so the two children can
    // reach it.
    ASSERT_EQ(link->ParentConnect(WH_MODE_PARENT_DS), 1);
    LoopbackSettings::SetDataPort(link->GetDataPort());

    WHEmulator first;
    WHEmulator second;
    for (WHEmulator* child : {&first, &second}) {
      ASSERT_TRUE(child->Init());
      ASSERT_TRUE(child->InitTransferBuffer(2, 4));
      // Each child joins with the parent's beacon. The wait below expects them as ids 1 and 2,
      // which are bits 1 and 2 (0x0006).
      ASSERT_EQ(child->ChildConnect(WH_MODE_CHILD_DS, link->GetBeacon()), 1);
    }
    // Joins arrive through the link's event callback on other threads, so the test waits instead
    // of checking at once.
    EXPECT_TRUE(WaitFor([] { return MBP_GetChildBmp(MBP_BMPTYPE_CONNECTED) == 0x0006; }));
    EXPECT_EQ(mb.GetChildCount(), 2u);
    EXPECT_EQ(MBP_ChildStateOf(first.GetMyID()), MBP_CHILDSTATE_CONNECTED);

    // The first child asks to enter and is let in: the download starts
    // and the other child, which never asked, is dropped.
    const u16 entering = first.GetMyID();
    ASSERT_TRUE(MBP_SetChildFlag(entering, MBP_BMPTYPE_REQUESTING, true));
    ASSERT_TRUE(MBP_AcceptChild(entering));
    // This update begins sending. It disconnects the child that never asked, leaving only the
    // entering child's bit.
    mb.Update();
    EXPECT_EQ(MBP_GetState(), MBP_STATE_DATASENDING);
    EXPECT_EQ(MBP_GetChildBmp(MBP_BMPTYPE_CONNECTED), 1u << entering);

    first.End();  // leaves the link
    EXPECT_TRUE(WaitFor([] { return MBP_GetChildBmp(MBP_BMPTYPE_CONNECTED) == 0; }));
    // With the entering child gone, its name lookup at id minus one now gives null.
    EXPECT_EQ(mb.GetChildName(entering - 1), nullptr);
  }
  // The download's link and both children joined their threads.
  EXPECT_EQ(threadsBefore, ThreadCount());
}

TEST_F(MultiBootTest, TheGamesObjectWaitsStopped) {
  // TheMultiBoot returns one object shared by the whole program, so this test only reads its
  // resting state and changes nothing.
  MultiBoot& game = TheMultiBoot();
  ASSERT_NE(game.GetLink(), nullptr);
  EXPECT_EQ(game.GetLinkState(), 0u);
  EXPECT_EQ(game.GetDownloadState(), MultiBoot::STATE_RESET);
  EXPECT_EQ(game.GetLinkLevelMax(), 3u);
  EXPECT_EQ(game.GetBestChannel(), 13u);
}

}  // namespace
