// The remote slots over the fake HID bus: the connection sequence and its
// output reports, reconnection timing, losses, extension plug-in, report
// decoding and the memory access limits.
#include <vector>

#include "tests/device/MotionRemoteFixture.h"

namespace {

// Each connect callback appends its (channel, reason) pair. The tests below expect reason 0 after
// a successful connection and -1 after a failed connection or a lost remote.
std::vector<std::pair<s32, s32>> g_connects;
void RecordConnect(s32 channel, s32 reason) { g_connects.push_back({channel, reason}); }
// Extension callbacks append (channel, type). The Nunchuk test expects type 1 when it is plugged
// in and type 0 once it is pulled out.
std::vector<std::pair<s32, s32>> g_extensions;
void RecordExtension(s32 channel, s32 type) { g_extensions.push_back({channel, type}); }
// Counts data callbacks only. The silence test expects exactly one per report that arrives in
// time.
int g_data = 0;
void CountData(s32) { ++g_data; }

class MotionRemoteTest : public RemoteFixture {
 protected:
  // The recorders are namespace globals shared by every test, so they are emptied before slot 0
  // gets its three callbacks. The base SetUp runs first because it sets the reply wait that
  // Connect's memory reads depend on.
  void SetUp() override {
    RemoteFixture::SetUp();
    g_connects.clear();
    g_extensions.clear();
    g_data = 0;
    remote = RWiiMote::Get(0);
    remote->SetConnectCallback(&RecordConnect);
    remote->SetExtensionCallback(&RecordExtension);
    remote->SetDataCallback(&CountData);
  }
  // A connected, configured bare remote with its writes forgotten.
  void Connected() {
    PlugRemote(0);
    ASSERT_TRUE(remote->Connect(0));
    // Forgetting the writes and the connect record here lets each test compare only the reports
    // and callbacks that its own calls cause.
    hid.bus.ClearWrites(0);
    g_connects.clear();
  }
  RWiiMote* remote = nullptr;
};

const Bytes kIROn = {0x04};

TEST_F(MotionRemoteTest, ConnectionSendsTheGoldenReports) {
  PlugRemote(0);
  ASSERT_TRUE(remote->Connect(0));
  const std::vector<Bytes> expected = {
      Out({0x12, 0x00, 0x30}),                                  // mode reset
      Out({0x11, 0x10}),                                        // LED 1
      Out({0x17, 0x00, 0x00, 0x00, 0x16, 0x00, 0x08}),          // calibration read
      Out({0x15, 0x00}),                                        // status request
      Out({0x12, 0x04, 0x33}),                                  // buttons, acceleration, infrared
      Out({0x13, 0x04}),
      Out({0x1A, 0x04}),
      Out({0x16, 0x04, 0xB0, 0x00, 0x30, 0x01, 0x01}),
      Out({0x16, 0x04, 0xB0, 0x00, 0x00, 0x09, 0x02, 0x00, 0x00, 0x71, 0x01, 0x00, 0x90, 0x00, 0x41}),
      Out({0x16, 0x04, 0xB0, 0x00, 0x1A, 0x02, 0x40, 0x00}),
      Out({0x16, 0x04, 0xB0, 0x00, 0x33, 0x01, 0x03}),           // extended infrared
      Out({0x16, 0x04, 0xB0, 0x00, 0x30, 0x01, 0x08}),
  };
  // The whole ordered sequence must match. An extra, missing or reordered report fails the test,
  // so any change to Connect's steps needs this table changed too.
  EXPECT_EQ(hid.bus.Writes(0), expected);
  EXPECT_EQ(g_connects, (std::vector<std::pair<s32, s32>>{{0, 0}}));
  EXPECT_TRUE(remote->IsConnected());
  EXPECT_EQ(remote->GetDataFormat(), 2);
  EXPECT_EQ(remote->GetIRMode(), 3);
  EXPECT_EQ(remote->GetDeviceType(), 0);
  s16 gain[3];
  // Worked: one g is the calibrated value minus the zero point, 612 - 512 = 100, on both axes
  // checked here.
  remote->GetAccOneG(0, gain);
  EXPECT_EQ(gain[0], 100);
  EXPECT_EQ(gain[2], 100);
  remote->GetAccOneG(1, gain);  // nothing calibrates the Nunchuk
  EXPECT_EQ(gain[0], 0);
}

TEST_F(MotionRemoteTest, SensitivityLevelsWriteTheirBlocks) {
  // Level 5's two blocks are the same bytes that Connect sends in its golden reports.
  const struct {
    u8 level;
    Bytes block1, block2;
  } cases[] = {
      {0, {0x02, 0x00, 0x00, 0x71, 0x01, 0x00, 0x64, 0x00, 0xFE}, {0xFD, 0x05}},
      {1, {0x02, 0x00, 0x00, 0x71, 0x01, 0x00, 0x96, 0x00, 0xB4}, {0xB3, 0x04}},
      {2, {0x02, 0x00, 0x00, 0x71, 0x01, 0x00, 0xAA, 0x00, 0x64}, {0x63, 0x03}},
      {3, {0x02, 0x00, 0x00, 0x71, 0x01, 0x00, 0xC8, 0x00, 0x36}, {0x35, 0x03}},
      {4, {0x07, 0x00, 0x00, 0x71, 0x01, 0x00, 0x72, 0x00, 0x20}, {0x01, 0x03}},
      {5, {0x02, 0x00, 0x00, 0x71, 0x01, 0x00, 0x90, 0x00, 0x41}, {0x40, 0x00}},
  };
  Connected();
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.level));
    hid.bus.ClearWrites(0);
    ASSERT_TRUE(remote->SetIRSensitivity(c.level));
    const std::vector<Bytes> w = hid.bus.Writes(0);
    // SetIRSensitivity sends seven reports. Only the fourth and fifth, the two blocks, are
    // compared; the others are checked by count alone.
    ASSERT_EQ(w.size(), 7u);
    // Each expected block is the shared six-byte header with the level's bytes copied in from
    // offset 6, and the rest left at Out's zero padding.
    Bytes b1 = Out({0x16, 0x04, 0xB0, 0x00, 0x00, 0x09});
    std::copy(c.block1.begin(), c.block1.end(), b1.begin() + 6);
    Bytes b2 = Out({0x16, 0x04, 0xB0, 0x00, 0x1A, 0x02});
    std::copy(c.block2.begin(), c.block2.end(), b2.begin() + 6);
    EXPECT_EQ(w[3], b1);
    EXPECT_EQ(w[4], b2);
  }
}

TEST_F(MotionRemoteTest, RetriesOnceFourSecondsOfFrameTimeAreCountedOff) {
  hid.bus.Plug(0);
  hid.bus.SetFailOpen(0, true);
  // While opening fails, Connect gives up after a single open attempt and leaves the retry to
  // Poll.
  EXPECT_FALSE(remote->Connect(0));
  EXPECT_EQ(hid.bus.OpenCount(0), 1u);

  // Frame times of 0 (an inactive window) never count down.
  RWiiMote::SetFrameTime(0.0f);
  for (int i = 0; i < 1000; ++i) remote->Poll();
  EXPECT_EQ(hid.bus.OpenCount(0), 1u);

  // One frame time per poll: eight polls of 0.5 s count off the 4.0 s.
  RWiiMote::SetFrameTime(0.5f);
  for (int i = 0; i < 8; ++i) remote->Poll();
  EXPECT_EQ(hid.bus.OpenCount(0), 1u);
  // The retry happens on the poll after the countdown reaches zero, so the ninth poll is the one
  // that opens again.
  remote->Poll();
  EXPECT_EQ(hid.bus.OpenCount(0), 2u);

  // Once the device opens, the next attempt connects.
  hid.bus.SetFailOpen(0, false);
  hid.bus.SetRegisters(0, 0x16, FakeRemote::Calibration(FakeRemote::kZero, FakeRemote::kOneG));
  // The failed second attempt started the 4.0 s countdown again. Another nine polls at 0.5 s are
  // needed before the third attempt, which connects.
  for (int i = 0; i < 9; ++i) remote->Poll();
  EXPECT_TRUE(remote->IsConnected());
}

TEST_F(MotionRemoteTest, A100MsSilenceDisconnects) {
  const struct {
    u32 delayMs;
    bool stays;
  } cases[] = {{0, true}, {99, true}, {100, false}, {250, false}};
  // Each case connects slot 0 afresh, then shuts it down and clears the bus at its end, so no
  // state carries into the next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delayMs);
    Connected();
    g_data = 0;
    // The button report is queued with the case's delay. 99 ms still counts as in time, while 100
    // ms or more makes the poll treat the remote as lost before the report is decoded.
    hid.bus.QueueReport(0, FakeRemote::Buttons(0x0800), c.delayMs);
    remote->Poll();
    EXPECT_EQ(remote->IsConnected(), c.stays);
    if (c.stays) {
      EXPECT_EQ(g_data, 1);
      EXPECT_TRUE(g_connects.empty());
    } else {
      EXPECT_EQ(g_data, 0);
      EXPECT_EQ(g_connects, (std::vector<std::pair<s32, s32>>{{0, -1}}));
      WPADStatus core;
      // A lost remote reads back dev -3 and err -1 in its core status.
      remote->GetCore(&core);
      EXPECT_EQ(core.dev, -3);
      EXPECT_EQ(core.err, -1);
    }
    remote->Shutdown();
    // The callbacks are set again after Shutdown so the next case records through the same
    // functions.
    remote->SetConnectCallback(&RecordConnect);
    remote->SetDataCallback(&CountData);
    remote->SetExtensionCallback(&RecordExtension);
    hid.bus.Clear();
  }
}

TEST_F(MotionRemoteTest, NunchukPlugInReconfiguresWithTheCameraOff) {
  Connected();
  hid.bus.SetAcknowledgeWrites(0, true);  // the identifier read meets an acknowledgement first
  hid.bus.SetRegisters(0, 0x04A400FA, FakeRemote::ExtensionId(0));
  hid.bus.SetExtension(0, true);
  // A status report with the extension flag set is what makes Poll run the plug-in sequence
  // checked below.
  hid.bus.QueueReport(0, FakeRemote::Status(0, true));
  remote->Poll();
  const std::vector<Bytes> expected = {
      Out({0x13, 0x00}),                                        // camera off
      Out({0x1A, 0x00}),
      Out({0x12, 0x00, 0x30}),                                  // mode reset
      Out({0x16, 0x04, 0xA4, 0x00, 0x40, 0x01, 0x00}),          // extension initialised
      Out({0x17, 0x04, 0xA4, 0x00, 0xFA, 0x00, 0x06}),          // its identifier read
      Out({0x12, 0x04, 0x37}),                                  // with the extension bytes
  };
  // The camera is switched off before the extension is set up, which is why IsIROn reads false
  // afterwards.
  EXPECT_EQ(hid.bus.Writes(0), expected);
  EXPECT_EQ(remote->GetDeviceType(), RWiiMote::DEV_NUNCHUK);
  EXPECT_EQ(remote->GetReportMode(), 0x37);
  EXPECT_EQ(remote->GetDataFormat(), 5);
  EXPECT_FALSE(remote->IsIROn());
  EXPECT_EQ(g_extensions, (std::vector<std::pair<s32, s32>>{{0, 1}}));

  // Pulled out again: the bare remote's mode with the camera on.
  hid.bus.ClearWrites(0);
  hid.bus.SetExtension(0, false);
  hid.bus.QueueReport(0, FakeRemote::Status(0, false));
  remote->Poll();
  EXPECT_EQ(remote->GetDeviceType(), RWiiMote::DEV_CORE);
  EXPECT_EQ(remote->GetReportMode(), 0x33);
  EXPECT_TRUE(remote->IsIROn());
  EXPECT_EQ(g_extensions.back(), (std::pair<s32, s32>{0, 0}));
}

TEST_F(MotionRemoteTest, ExtensionIdentifiers) {
  const struct {
    Bytes id;
    s8 type;
  } cases[] = {
      {FakeRemote::ExtensionId(0), RWiiMote::DEV_NUNCHUK},
      {FakeRemote::ExtensionId(1), RWiiMote::DEV_CLASSIC},
      {FakeRemote::ExtensionId(7), static_cast<s8>(RWiiMote::DEV_UNUSABLE)},
      {Bytes(6, 0), static_cast<s8>(RWiiMote::DEV_UNUSABLE)},
  };
  // Each case connects afresh and shuts down afterwards, so the device type reflects only that
  // case's identifier. Unknown identifiers give DEV_UNUSABLE.
  for (const auto& c : cases) {
    Connected();
    hid.bus.SetRegisters(0, 0x04A400FA, c.id);
    hid.bus.QueueReport(0, FakeRemote::Status(0, true));
    remote->Poll();
    EXPECT_EQ(remote->GetDeviceType(), c.type);
    remote->Shutdown();
    hid.bus.Clear();
  }
}

TEST_F(MotionRemoteTest, ExtendedInfraredSizes) {
  const struct {
    u8 nibble;
    u16 x, size;
  } cases[] = {{0, 400, 0},   {1, 400, 3},   {2, 400, 12},  {3, 400, 28},   {4, 400, 50},
               {5, 400, 78},  {6, 400, 113}, {7, 400, 153}, {8, 400, 153},  {11, 400, 153},
               {14, 400, 153}, {15, 0, 0}};
  Connected();
  // Sizes grow with the nibble up to 7 (153) and stay at 153 from 8 to 14, while nibble 15 clears
  // both x and size to 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.nibble));
    // Only the first point varies. The other three carry nibble 15, the no-point value.
    const FakeRemote::IRPoint ir[4] = {{400, 300, c.nibble}, {0, 0, 15}, {0, 0, 15}, {0, 0, 15}};
    // Every case decodes an 18-byte report over the same connected slot, so each one replaces the
    // previous one's infrared state.
    ASSERT_TRUE(remote->Decode(FakeRemote::WithIR(0, FakeRemote::kLevel, ir).data(), 18));
    WPADStatus core;
    remote->GetCore(&core);
    EXPECT_EQ(core.ir[0].x, c.x);
    EXPECT_EQ(core.ir[0].size, c.size);
    EXPECT_EQ(core.ir[0].y, 225);  // y keeps its scaled value even without a point
  }
}

TEST_F(MotionRemoteTest, DecodesButtonsAccelerationAndExtensionBytes) {
  Connected();
  // Buttons with the acceleration's low bits cleared; acceleration is raw
  // minus the zero point.
  ASSERT_TRUE(remote->Decode(FakeRemote::WithAcc(0x9F1F, {600, 400, 612}).data(), 6));
  WPADStatus core;
  remote->GetCore(&core);
  EXPECT_EQ(core.buttons, 0x9F1F);
  // Worked: with the zero point 512, raw X 600 gives 88, Y 400 gives -112 and Z 612 gives 100.
  EXPECT_EQ(core.accX, 88);
  EXPECT_EQ(core.accY, -112);
  EXPECT_EQ(core.accZ, 100);
  EXPECT_EQ(core.dev, 0);
  EXPECT_EQ(core.err, 0);

  // With a Nunchuk: extension byte 0x17 stays 0x17, 0x00 becomes 0x2E.
  hid.bus.SetRegisters(0, 0x04A400FA, FakeRemote::ExtensionId(0));
  hid.bus.QueueReport(0, FakeRemote::Status(0, true));
  // The Nunchuk status report reconfigures the slot, so the next 22-byte report is decoded with
  // extension bytes at offsets 16 and 17.
  remote->Poll();
  Bytes r = FakeRemote::WithNunchuk(0, FakeRemote::kLevel, 0, 0, {512, 512, 512});
  r[16] = 0x17;
  r[17] = 0x00;
  ASSERT_TRUE(remote->Decode(r.data(), 22));
  WPADFSStatus fs;
  remote->GetFS(&fs);
  EXPECT_EQ(fs.fsStickX, 0x17);
  EXPECT_EQ(fs.fsStickY, 0x2E);
  EXPECT_EQ(fs.core.dev, 1);
  EXPECT_EQ(fs.fsAccX, 0);

  // Reports without data and unknown ones.
  const struct {
    Bytes report;
    bool ok;
    s8 dev, err;
  } cases[] = {{{0x3E, 0, 0}, true, -1, -2}, {{0x22, 0, 0, 0x12, 0}, true, 1, -2}, {{0x55, 1, 2}, false, -3, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.report[0]));
    EXPECT_EQ(remote->Decode(c.report.data(), static_cast<u32>(c.report.size())), c.ok);
    remote->GetCore(&core);
    EXPECT_EQ(core.err, c.err);
    // The dev column of the 0x22 case is not compared; only its err is.
    if (c.report[0] != 0x22) {
      EXPECT_EQ(core.dev, c.dev);
    }
  }
}

TEST_F(MotionRemoteTest, MemoryWritesOfMoreThan16BytesSendNothing) {
  Connected();
  const u8 data[17] = {};
  // Seventeen bytes is over the limit, and the call fails before anything reaches the bus. Sixteen
  // bytes go out as a single report.
  EXPECT_FALSE(remote->WriteMemory(0x04B00000, 17, data));
  EXPECT_TRUE(hid.bus.Writes(0).empty());
  EXPECT_TRUE(remote->WriteMemory(0x04B00000, 16, data));
  EXPECT_EQ(hid.bus.Writes(0).size(), 1u);
}

TEST_F(MotionRemoteTest, MemoryReadsFailOnAnErrorNibble) {
  Connected();
  u8 out[8];
  hid.bus.SetRegisters(0, 0x20, {1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_TRUE(remote->ReadMemory(0x20, 8, out));
  EXPECT_EQ(out[7], 8);
  // A nonzero error nibble in the read reply makes ReadMemory fail. Clearing it lets the same read
  // succeed again.
  hid.bus.SetReadError(0, 0x8);
  EXPECT_FALSE(remote->ReadMemory(0x20, 8, out));
  hid.bus.SetReadError(0, 0);
  EXPECT_TRUE(remote->ReadMemory(0x20, 8, out));
}

TEST_F(MotionRemoteTest, RumbleRidesOnEveryOutputReport) {
  Connected();
  ASSERT_TRUE(remote->SetRumble(true));
  ASSERT_TRUE(remote->SetRumble(true));  // unchanged: nothing sent
  ASSERT_TRUE(remote->SetDataFormat(1));
  ASSERT_TRUE(remote->SetRumble(false));
  // Format 1 selects report 0x31. While rumble is on, the second byte of each report differs from
  // the rumble-free reports sent at connection (0x11 against 0x10, 0x05 against 0x04).
  const std::vector<Bytes> expected = {Out({0x11, 0x11}), Out({0x12, 0x05, 0x31}), Out({0x11, 0x10})};
  EXPECT_EQ(hid.bus.Writes(0), expected);
}

TEST_F(MotionRemoteTest, FormatsNeedingAnExtensionFailWithoutOne) {
  Connected();
  // Each listed format needs an extension, so on a bare remote every one fails and no report is
  // sent.
  for (u8 format : {3, 4, 5, 6, 7, 8, 10, 11, 12}) EXPECT_FALSE(remote->SetDataFormat(format)) << int(format);
  EXPECT_TRUE(hid.bus.Writes(0).empty());
  EXPECT_TRUE(remote->SetDataFormat(9));  // any other: buttons only
  EXPECT_EQ(remote->GetDataFormat(), 0);
  // Format 0 goes out as the same mode report that Connect sends first.
  EXPECT_EQ(hid.bus.Writes(0), (std::vector<Bytes>{Out({0x12, 0x00, 0x30})}));
}

TEST_F(MotionRemoteTest, FailedWritesDuringConnectionRetryLater) {
  PlugRemote(0);
  hid.bus.SetFailWrites(0, true);
  // Connect reports the failure through the connect callback with reason -1, as well as through
  // its return value.
  EXPECT_FALSE(remote->Connect(0));
  EXPECT_EQ(g_connects, (std::vector<std::pair<s32, s32>>{{0, -1}}));
  EXPECT_FALSE(remote->IsConnected());
  hid.bus.SetFailWrites(0, false);
  // One poll at 4.0 s counts off the whole countdown, and the retry comes on the second poll, as
  // in the frame-time test.
  RWiiMote::SetFrameTime(4.0f);
  remote->Poll();  // counts off the timer
  remote->Poll();
  EXPECT_TRUE(remote->IsConnected());
}

TEST_F(MotionRemoteTest, InfoLine) {
  char text[64];
  remote->FormatInfo(text, sizeof(text));
  EXPECT_STREQ(text, "WiiMote [0] not connected");
  Connected();
  remote->FormatInfo(text, sizeof(text));
  EXPECT_STREQ(text, "WiiMote [0] connected in mode 0x33");
}

}  // namespace
