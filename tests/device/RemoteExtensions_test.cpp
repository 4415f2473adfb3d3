// The remote's extensions beyond the Nunchuk on the fake HID bus: the
// Classic Controller (through the controller interface, and through the
// poll thread to the pad and the controller layer), a guitar, a train
// controller and the Balance Board with its zero measurement on channel 3;
// the extension buttons' edges and repeat.
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/device/Input.h"
#include "tests/device/MotionRemoteFixture.h"
#include "tests/device/ScriptedKeys.h"
#include "tests/support/Recorders.h"

namespace {

using FakeRemote::Classic;

class RemoteExtensionsTest : public RemoteFixture {
 protected:
  // The interface started and a remote on channel chan with an extension of
  // the kind bytes given, identified through a status report.
  void ConnectedWith(s32 chan, u8 kind4, u8 kind5) {
    KPADInit();
    for (u32 i = 0; i <= static_cast<u32>(chan); ++i) PlugRemote(i);
    hid.bus.SetExtension(static_cast<u32>(chan), true);
    hid.bus.SetRegisters(static_cast<u32>(chan), 0x04A400FA, FakeRemote::ExtensionId(kind4, kind5));
    ASSERT_TRUE(RWiiMote::Get(static_cast<u32>(chan))->Connect(static_cast<u8>(chan)));
    channel = chan;
  }
  void Send(const Bytes& report) {
    hid.bus.QueueReport(static_cast<u32>(channel), report);
    RWiiMote::Get(static_cast<u32>(channel))->Poll();
  }
  KPADReading ReadOne() {
    KPADReading r[16];
    s32 e = 0;
    const s32 n = KPADReadEx(channel, r, 16, &e);
    EXPECT_GE(n, 1);
    return r[0];
  }
  // Sends the report n times, reading after each; the last reading.
  KPADReading SendRead(const Bytes& report, int n = 3) {
    KPADReading r = {};
    for (int i = 0; i < n; ++i) {
      Send(report);
      r = ReadOne();
    }
    return r;
  }
  static Bytes ClassicReport(u16 remoteButtons, const Classic& c) {
    return FakeRemote::WithExtension(0x35, remoteButtons, FakeRemote::kLevel, FakeRemote::ClassicBytes(c));
  }
  s32 channel = 0;
};

TEST_F(RemoteExtensionsTest, AClassicControllerGivesTheRemotesPartAndItsOwnButtonsAndSticks) {
  ConnectedWith(0, 0x01, 0x01);
  EXPECT_EQ(RWiiMote::Get(0)->GetDeviceType(), RWiiMote::DEV_CLASSIC);
  // A and ZR held, the left stick full right, the right stick full up, the
  // right trigger full and the left one released.
  const Classic held = {0x0014, 63, 32, 16, 31, 0, 31};
  const KPADReading r = SendRead(ClassicReport(0x0800, held));
  EXPECT_EQ(r.deviceType, WPAD_DEV_CLASSIC);
  EXPECT_EQ(r.dataFormat, 7);  // the Classic's mode with acceleration
  EXPECT_EQ(RWiiMote::Get(0)->GetReportMode(), 0x35);
  // The remote's own button and motion.
  EXPECT_EQ(r.held & 0xFFFF, 0x0800u);
  EXPECT_NEAR(r.accMagnitude, 1.0f, 1e-5f);
  // The Classic's.
  const KPADClassic& c = r.ex.classic;
  EXPECT_EQ(c.held & 0xFFFF, 0x0014u);
  EXPECT_NEAR(c.lstick[0], 1.0f, 1e-5f);
  EXPECT_NEAR(c.lstick[1], 0.0f, 1e-5f);
  EXPECT_NEAR(c.rstick[0], 0.0f, 1e-5f);
  EXPECT_NEAR(c.rstick[1], 1.0f, 1e-5f);
  EXPECT_EQ(c.ltrigger, 0.0f);
  EXPECT_EQ(c.rtrigger, 1.0f);

  // Sticks between the limits (60, 308) and a trigger between (30, 180).
  const Classic half = {0x0014, 32 + 12, 32, 16, 16, 0, 13};  // 192 of 308; 104 of 180
  const KPADReading h = SendRead(ClassicReport(0x0800, half));
  EXPECT_NEAR(h.ex.classic.lstick[0], (192.0f - 60.0f) / 248.0f, 1e-5f);
  EXPECT_NEAR(h.ex.classic.rtrigger, (104.0f - 30.0f) / 150.0f, 1e-5f);

  // Edges: B pressed, A and ZR released, once.
  Send(ClassicReport(0x0800, {0x0040, 32, 32, 16, 16, 0, 0}));
  const KPADReading e = ReadOne();
  EXPECT_EQ(e.ex.classic.pressed, 0x0040u);
  EXPECT_EQ(e.ex.classic.released, 0x0014u);
  EXPECT_EQ(e.released, 0u);  // the remote's button stays
  Send(ClassicReport(0x0800, {0x0040, 32, 32, 16, 16, 0, 0}));
  EXPECT_EQ(ReadOne().ex.classic.pressed, 0u);
}

TEST_F(RemoteExtensionsTest, ExtensionButtonsRepeatOnTheirOwnTimer) {
  ConnectedWith(0, 0x01, 0x01);
  SendRead(ClassicReport(0, {0, 32, 32, 16, 16, 0, 0}));
  KPADSetBtnRepeat(0, 0.5f, 0.1f);
  // The Classic's A held from sample 0, the remote's A from sample 30.
  std::vector<int> classicPulses, remotePulses;
  for (int i = 0; i < 170; ++i) {
    Send(ClassicReport(i >= 30 ? 0x0800 : 0, {0x0010, 32, 32, 16, 16, 0, 0}));
    const KPADReading r = ReadOne();
    if (r.ex.classic.held & KPAD_BUTTON_RPT) classicPulses.push_back(i);
    if (r.held & KPAD_BUTTON_RPT) remotePulses.push_back(i);
  }
  EXPECT_EQ(classicPulses, (std::vector<int>{0, 100, 120, 140, 160}));
  EXPECT_EQ(remotePulses, (std::vector<int>{30, 130, 150}));
}

TEST_F(RemoteExtensionsTest, GuitarAndTrainControllerReadings) {
  {
    SCOPED_TRACE("guitar");
    ConnectedWith(0, 0x01, 0x03);
    EXPECT_EQ(RWiiMote::Get(0)->GetDeviceType(), RWiiMote::DEV_GUITAR);
    // Stick full left, touch bar at rest, whammy bar full; green and strum
    // down held (the Classic's A and down).
    const u16 wire = static_cast<u16>(~(0x0010 | 0x4000));
    const Bytes plain = {0, 32, 0, 31, static_cast<u8>(wire >> 8), static_cast<u8>(wire)};
    const KPADReading r = SendRead(FakeRemote::WithExtension(0x37, 0, FakeRemote::kLevel, plain));
    EXPECT_EQ(r.deviceType, WPAD_DEV_GUITAR);
    EXPECT_EQ(r.dataFormat, 11);
    EXPECT_EQ(r.ex.guitar.held & 0xFFFF, 0x4010u);
    EXPECT_NEAR(r.ex.guitar.stick[0], -1.0f, 1e-5f);
    EXPECT_EQ(r.ex.guitar.ratio[0], 1.0f);  // whammy bar
    EXPECT_EQ(r.ex.guitar.ratio[1], 0.0f);  // touch bar
    EXPECT_NEAR(r.accMagnitude, 1.0f, 1e-5f);
  }
  TearDown();
  {
    SCOPED_TRACE("train controller");
    ConnectedWith(0, 0x01, 0x10);
    EXPECT_EQ(RWiiMote::Get(0)->GetDeviceType(), RWiiMote::DEV_TRAIN);
    const u16 wire = static_cast<u16>(~0x0400);  // +
    const Bytes plain = {0, 0, 0, 0, 255, 51, static_cast<u8>(wire >> 8), static_cast<u8>(wire)};
    const KPADReading r = SendRead(FakeRemote::WithExtension(0x32, 0x0001, FakeRemote::kLevel, plain));
    EXPECT_EQ(r.deviceType, WPAD_DEV_TRAIN);
    EXPECT_EQ(r.dataFormat, 10);
    EXPECT_EQ(RWiiMote::Get(0)->GetReportMode(), 0x32);
    EXPECT_EQ(r.held & 0xFFFF, 0x0001u);
    EXPECT_EQ(r.ex.train.held & 0xFFFF, 0x0400u);
    EXPECT_EQ(r.ex.train.brake, 1.0f);
    EXPECT_NEAR(r.ex.train.power, 0.2f, 1e-5f);
  }
}

// The board's four sensors read 1000 at 0 kg, 2700 at 17 kg and 4400 at 34
// kg: 100 a kilogram.
Bytes BoardCalibration() {
  Bytes c;
  for (u16 v : {1000, 1000, 1000, 1000, 2700, 2700, 2700, 2700, 4400, 4400, 4400, 4400}) {
    c.push_back(FakeRemote::EncodeExtension(static_cast<u8>(v >> 8)));
    c.push_back(FakeRemote::EncodeExtension(static_cast<u8>(v)));
  }
  return c;
}

Bytes BoardReport(f32 kgEach, u8 temperature) {
  Bytes plain;
  const u16 raw = static_cast<u16>(1000 + 100 * kgEach);
  for (int i = 0; i < 4; ++i) {
    plain.push_back(static_cast<u8>(raw >> 8));
    plain.push_back(static_cast<u8>(raw));
  }
  plain.push_back(temperature);
  plain.push_back(0);
  plain.push_back(0x80);  // battery
  return FakeRemote::WithExtension(0x34, 0, FakeRemote::kZero, plain);
}

TEST_F(RemoteExtensionsTest, TheBalanceBoardOnChannel3MeasuresItsZeroFromSample50To450) {
  for (s32 chan : {3, 0}) {
    SCOPED_TRACE(chan);
    KPADInit();
    for (u32 i = 0; i < 4; ++i) PlugRemote(i);
    hid.bus.SetRegisters(static_cast<u32>(chan), 0x04A40020, BoardCalibration());
    ConnectedWith(chan, 0x04, 0x02);
    ASSERT_EQ(RWiiMote::Get(static_cast<u32>(chan))->GetDeviceType(), RWiiMote::DEV_BALANCE_BOARD);
    // 5 kg on each sensor while the zero is measured. The first report comes
    // in the remote's own mode and asks for the board's: it does not count.
    for (int i = 0; i < 1 + 449; ++i) Send(BoardReport(5.0f, 20));
    KPADReading r = ReadOne();
    EXPECT_EQ(r.deviceType, WPAD_DEV_BALANCE_CHECKER);
    EXPECT_EQ(r.dataFormat, 12);
    EXPECT_EQ(r.ex.balance.zeroed, 0);  // one sample short
    EXPECT_NEAR(r.ex.balance.weight[0], 5.0f, 1e-3f);
    Send(BoardReport(5.0f, 20));
    r = ReadOne();
    EXPECT_EQ(r.ex.balance.zeroed, chan == 3 ? 1 : 0);

    // 10 kg more on each: 10 each, 40 in all, once zeroed; beyond 34 kg
    // the upper segment goes on.
    r = SendRead(BoardReport(15.0f, 25));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(r.ex.balance.weight[i], chan == 3 ? 10.0f : 15.0f, 1e-3f) << i;
    EXPECT_NEAR(r.ex.balance.total, chan == 3 ? 40.0f : 60.0f, 1e-2f);
    EXPECT_EQ(r.ex.balance.temperature, 25);
    EXPECT_EQ(r.ex.balance.battery, 0x80);
    if (chan == 3) {
      EXPECT_EQ(r.ex.balance.zeroTemperature, 20);
    }
    r = SendRead(BoardReport(45.0f, 25));
    EXPECT_NEAR(r.ex.balance.weight[0], chan == 3 ? 40.0f : 45.0f, 1e-3f);
    TearDown();
  }
}

TEST_F(RemoteExtensionsTest, BoardCalibrationStepsAreForChannel3Only) {
  AssertRecorder asserts;
  KPADInit();
  KPADiControlWbcCallback(1, 0);
  KPADiUpdateTempWbcCallback(2, 0);
  ASSERT_EQ(asserts.count(), 2u);
  EXPECT_EQ(asserts.last().cond, "chan == WPAD_CHAN3");
  KPADiControlWbcCallback(3, 0);
  EXPECT_EQ(asserts.count(), 2u);
  // The kilogram scale of a sensor.
  const struct {
    u16 raw, at0, at17, at34;
    f32 kg;
  } cases[] = {
      {1000, 1000, 2700, 4400, 0.0f},   {1850, 1000, 2700, 4400, 8.5f}, {2700, 1000, 2700, 4400, 17.0f},
      {3550, 1000, 2700, 4400, 25.5f},  {5250, 1000, 2700, 4400, 42.5f}, {900, 1000, 2700, 4400, -1.0f},
      {1500, 1000, 1000, 4400, 0.0f},  // no calibration: nothing
  };
  for (const auto& c : cases) EXPECT_NEAR(KPADiBoardKg(c.raw, c.at0, c.at17, c.at34), c.kg, 1e-4f) << c.raw;
}

// ---------------------------------------------------------------------------
// The Classic through the poll thread: the pad gets the remote's part, the
// controller layer the Classic's.

// Runs frames until done() holds or about three seconds pass.
template <typename F>
bool Frames(F done) {
  for (int i = 0; i < 600; ++i) {
    Input::UpdateAll();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST_F(RemoteExtensionsTest, AClassicOnTheBusReachesThePadAndTheControllerLayer) {
  KeyScope scope;
  AssertRecorder asserts;
  PlugRemote(0);
  hid.bus.SetExtension(0, true);
  hid.bus.SetRegisters(0, 0x04A400FA, FakeRemote::ExtensionId(1));
  const Classic pressed = {0x0810, 63, 32, 16, 16, 0, 0};  // A and HOME held, stick right
  hid.bus.SetSteadyReport(0, ClassicReport(0x0400, pressed), 2);  // the remote's B
  // A Classic accepted, with its pointer and rumble.
  Input::Init(Input::FLAG_REMOTE_LINK | Input::FLAG_CLASSIC | Input::FLAG_CLASSIC_POINTER, 1);
  ASSERT_TRUE(WiiController::IsStarted());
  Input* pad = Input::Get(0);
  ASSERT_TRUE(Frames([&] {
    const WiiRemoteStatus* s = WiiController::GetStatus(0);
    // The Classic's sticks come once its own mode is on (formats 6..8).
    return pad->current.buttons == 0x0400 && s && (s->classic.held & 0xFFFF) == 0x0810 &&
           s->classic.lstick[0] > 0.5f && WiiController::GetReading(0)->dataFormat == 8;
  }));
  EXPECT_EQ(pad->connection, static_cast<u32>(Input::CONNECTED));
  EXPECT_EQ(WiiController::GetExtensionType(0), WiiController::EXT_CLASSIC);
  EXPECT_TRUE(WiiController::HasClassic(0));
  const WiiRemoteStatus* s = WiiController::GetStatus(0);
  EXPECT_NEAR(s->classic.lstick[0], 1.0f, 1e-5f);
  EXPECT_NEAR(std::sqrt(pad->current.acc[0] * pad->current.acc[0] + pad->current.acc[1] * pad->current.acc[1] +
                        pad->current.acc[2] * pad->current.acc[2]),
              1.0f, 0.05f);
  EXPECT_EQ(WiiController::GetReading(0)->dataFormat, 8);  // with its pointer: the infrared mode
  // The pad's own reading of a Classic is still to come: reported.
  bool reported = false;
  for (const AssertRecord& a : asserts.records())
    if (a.msg == "UpdateClassicController() CODE NOT YET READY!!!") reported = true;
  EXPECT_TRUE(reported);
  Input::Shutdown();
  EXPECT_FALSE(WiiController::IsStarted());
}

}  // namespace
