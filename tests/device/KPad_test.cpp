// The controller interface: read errors, button repeat, the pointer from
// infrared pairs, stick clamping, the channel guard and the stand-ins.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/device/MotionRemoteFixture.h"
#include "tests/support/Recorders.h"

namespace {

// Adds three helpers to RemoteFixture: start the interface and connect a bare remote on channel 0,
// push one report through that remote's poll, and read channel 0 once, handing back the first
// reading and the error code.
class KPadTest : public RemoteFixture {
 protected:
  // The interface started and a bare remote connected on channel 0.
  void ConnectedRemote() {
    KPADInit();
    PlugRemote(0);
    ASSERT_TRUE(RWiiMote::Get(0)->Connect(0));
  }
  // One report through the poll step (and so into the sample ring).
  void Send(const Bytes& report) {
    hid.bus.QueueReport(0, report);
    RWiiMote::Get(0)->Poll();
  }
  // Reads up to 16 readings in one call, expects at least one, and returns the reading in slot 0.
  KPADReading ReadOne(s32* error = nullptr) {
    KPADReading r[16];
    s32 e = 0;
    const s32 n = KPADReadEx(0, r, 16, &e);
    if (error) *error = e;
    EXPECT_GE(n, 1);
    return r[0];
  }
};

// Before KPADInit both read calls return no readings with the init error. After it, the error
// becomes the no-controller one, and slot 0 is still filled with a not-found device and error -1.
TEST_F(KPadTest, ReadBeforeInitAndWithoutRemote) {
  KPADReading r[2] = {};
  s32 error = 0;
  EXPECT_EQ(KPADReadEx(0, r, 2, &error), 0);
  EXPECT_EQ(error, KPAD_READ_ERR_INIT);
  EXPECT_EQ(KPADRead(0, r, 2), 0);

  KPADInit();
  EXPECT_EQ(WPADGetLibraryState(), 3);
  EXPECT_EQ(KPADReadEx(0, r, 2, &error), 0);
  EXPECT_EQ(error, KPAD_READ_ERR_NO_CONTROLLER);
  EXPECT_EQ(r[0].deviceType, WPAD_DEV_NOT_FOUND);
  EXPECT_EQ(r[0].error, -1);
  u32 type = 0;
  EXPECT_EQ(WPADGetType(0, &type), -1);
  EXPECT_EQ(type, WPAD_DEV_NOT_FOUND);
}

TEST_F(KPadTest, ConnectedRemoteGivesReadingsThenNoData) {
  ConnectedRemote();
  Send(FakeRemote::WithAcc(0x0800, FakeRemote::kLevel));
  s32 error = 0;
  KPADReading r = ReadOne(&error);
  EXPECT_EQ(error, KPAD_READ_ERR_LOCKED);  // the first read after the connection resets the channel
  // Only the low 16 bits are compared, where the report's button word 0x0800 lands.
  EXPECT_EQ(r.held & 0xFFFF, 0x0800u);
  EXPECT_EQ(r.pressed, 0x0800u);
  // Level and still: gravity along -y of the reading.
  EXPECT_NEAR(r.acc[0], 0.0f, 1e-6f);
  EXPECT_NEAR(r.acc[1], -1.0f, 1e-6f);
  EXPECT_NEAR(r.acc[2], 0.0f, 1e-6f);
  // The level, still sample is the vector (0, -1, 0), so its magnitude is exactly 1.
  EXPECT_NEAR(r.accMagnitude, 1.0f, 1e-6f);

  KPADReading again[2];
  // A read with no new report returns zero readings with the no-data error, yet it still writes
  // the last reading into the buffer.
  EXPECT_EQ(KPADReadEx(0, again, 2, &error), 0);
  EXPECT_EQ(error, KPAD_READ_ERR_NO_DATA);
  EXPECT_EQ(again[0].held & 0xFFFF, 0x0800u);  // the last reading stands in

  Send(FakeRemote::WithAcc(0, FakeRemote::kLevel));
  r = ReadOne(&error);
  EXPECT_EQ(error, KPAD_READ_ERR_NONE);
  // The button word going from 0x0800 to 0 gives a release edge for that bit.
  EXPECT_EQ(r.released, 0x0800u);
}

// Each setting unit is 200 reads here: a delay of 0.5 gives the first repeat at read 100 and an
// interval of 0.1 gives one every 20 reads. Over 170 held reads that makes pulses at 0, 100, 120,
// 140 and 160, with read 0 being the press itself.
TEST_F(KPadTest, HeldButtonRepeatsAtThePressAfter100UnitsThenEvery20) {
  ConnectedRemote();
  KPADSetBtnRepeat(0, 0.5f, 0.1f);
  std::vector<int> pulses;
  for (int i = 0; i < 170; ++i) {
    Send(FakeRemote::WithAcc(0x0800, FakeRemote::kLevel));
    if (ReadOne().held & KPAD_BUTTON_RPT) pulses.push_back(i);
  }
  EXPECT_EQ(pulses, (std::vector<int>{0, 100, 120, 140, 160}));

  // Without repeat nothing pulses.
  KPADSetBtnRepeat(0, 0.0f, 0.0f);
  // The release starts a fresh hold. With delay and interval both 0, no held read ever carries the
  // repeat bit.
  Send(FakeRemote::WithAcc(0, FakeRemote::kLevel));
  ReadOne();
  for (int i = 0; i < 150; ++i) {
    Send(FakeRemote::WithAcc(0x0800, FakeRemote::kLevel));
    EXPECT_EQ(ReadOne().held & KPAD_BUTTON_RPT, 0u);
  }
}

// The expected values fit (p − 511.5) / 512 on both axes: −511.5/512 ≈ −0.999 and −383.5/512 ≈
// −0.749.
TEST_F(KPadTest, InfraredPointsNormalise) {
  f32 n[2];
  KPADiNormalizeDpd(511.5f, 383.5f, n);
  EXPECT_FLOAT_EQ(n[0], 0.0f);
  EXPECT_FLOAT_EQ(n[1], 0.0f);
  KPADiNormalizeDpd(0.0f, 0.0f, n);
  EXPECT_NEAR(n[0], -0.999f, 1e-3f);
  EXPECT_NEAR(n[1], -0.749f, 1e-3f);
}

TEST_F(KPadTest, PairsOutsideTheDistanceRangeAreNeverPaired) {
  const struct {
    u16 left, right;
    s8 valid;
  } cases[] = {
      {501, 521, 0},   // 20 pixels apart: too far away (distance above the range)
      {411, 611, 2},   // 200 pixels: paired
      {200, 800, 0},   // 600 pixels: too near (distance below the bar constant)
  };
  ConnectedRemote();
  KPADDpdOn(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    const FakeRemote::IRPoint ir[4] = {{c.left, 511, 2}, {c.right, 511, 2}, {0, 0, 15}, {0, 0, 15}};
    KPADReading r = {};
    // Each case gets four send-and-read rounds, and only the last reading is checked.
    for (int i = 0; i < 4; ++i) {
      Send(FakeRemote::WithIR(0, FakeRemote::kLevel, ir));
      r = ReadOne();
    }
    EXPECT_EQ(r.pointerValid, c.valid);
    EXPECT_EQ(r.dataFormat, 2);
    if (c.valid == 2) {
      EXPECT_NEAR(r.pos[0], 0.0f, 0.01f);
      EXPECT_NEAR(r.pos[1], 0.0f, 0.01f);
      // The 200-pixel gap is 200/512 = 0.390625 in normalised units, so dist = 0.5210179 /
      // 0.390625 ≈ 1.334.
      EXPECT_NEAR(r.dist, 0.5210179f / (200.0f / 512.0f), 1e-3f);
      // Both points sit on row 511, so the horizon is level and its x component is 1.
      EXPECT_NEAR(r.horizon[0], 1.0f, 1e-4f);
    }
  }
  // The bar seen left of the centre: the remote points right.
  const FakeRemote::IRPoint left[4] = {{211, 511, 2}, {411, 511, 2}, {0, 0, 15}, {0, 0, 15}};
  KPADReading r = {};
  for (int i = 0; i < 40; ++i) {
    Send(FakeRemote::WithIR(0, FakeRemote::kLevel, left));
    r = ReadOne();
  }
  EXPECT_EQ(r.pointerValid, 2);
  // The pair's midpoint is 311, giving (1 − 311/512) × 1.25 / 0.75 ≈ 0.654. The value is positive,
  // so the pointer lies right of centre.
  EXPECT_NEAR(r.pos[0], (1.0f - 311.0f / 512.0f) * 1.25f / 0.75f, 0.01f);
}

TEST_F(KPadTest, StickClamps) {
  const struct {
    f32 x, y;
    bool cross;
    f32 outX, outY;
  } cases[] = {
      {10, 0, false, 0, 0},          // inside the inner limit
      {0, -14.9f, false, 0, 0},
      {71, 0, false, 1, 0},          // at the outer limit: a unit vector
      {0, -200, false, 0, -1},
      {60, 80, false, 0.6f, 0.8f},   // length 100
      {43, 0, false, 0.5f, 0},       // half-way between 15 and 71
      {43, 43, true, 0.5f, 0.5f},    // each axis on its own
      {100, 100, true, 0.70710677f, 0.70710677f},  // renormalised above 1
      {-10, 43, true, 0, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << (c.cross ? " cross" : " circle"));
    f32 x = c.x, y = c.y;
    KPADiClampStick(&x, &y, 15.0f, 71.0f, c.cross);
    EXPECT_NEAR(x, c.outX, 1e-5f);
    EXPECT_NEAR(y, c.outY, 1e-5f);
  }
}

TEST_F(KPadTest, NunchukStickAndAccelerationReachTheReading) {
  ConnectedRemote();
  hid.bus.SetRegisters(0, 0x04A400FA, FakeRemote::ExtensionId(0));
  Send(FakeRemote::Status(0, true));
  ASSERT_EQ(RWiiMote::Get(0)->GetDeviceType(), 1);
  KPADReading r = {};
  for (int i = 0; i < 3; ++i) {
    // A stick x of 128 + 71 sits at the outer limit, so it reads 1.0, while y at 128 reads 0.
    // Acceleration z of 712 is 200 steps above 512.
    Send(FakeRemote::WithNunchuk(0, FakeRemote::kLevel, 128 + 71, 128, {512, 712, 512}));
    r = ReadOne();
  }
  EXPECT_EQ(r.deviceType, 1);
  EXPECT_EQ(r.dataFormat, 4);  // no pointer wanted: the Nunchuk's mode without infrared
  EXPECT_NEAR(r.ex.nunchuk.stick[0], 1.0f, 1e-5f);
  EXPECT_NEAR(r.ex.nunchuk.stick[1], 0.0f, 1e-5f);
  // 200 raw steps are 1 g (no calibration is read for the Nunchuk).
  EXPECT_NEAR(r.ex.nunchuk.exAcc[2], 1.0f, 1e-5f);
  EXPECT_NEAR(r.ex.nunchuk.exAccMagnitude, 1.0f, 1e-5f);
}

TEST_F(KPadTest, ChannelsOutside0To3AreRefused) {
  AssertRecorder asserts;
  KPADInit();
  KPADReading r[1];
  s32 error = 0;
  u32 type = 7;
  for (s32 chan : {-1, 4, 100}) {
    SCOPED_TRACE(chan);
    asserts.clear();
    EXPECT_EQ(KPADReadEx(chan, r, 1, &error), 0);
    EXPECT_EQ(error, KPAD_READ_ERR_NO_CONTROLLER);
    EXPECT_EQ(WPADGetType(chan, &type), -1);
    EXPECT_EQ(WPADSetFormat(chan, 1), -1);
    EXPECT_EQ(WPADSetDpd(chan, 1, nullptr), -1);
    EXPECT_EQ(WPADGetFormat(chan), 0);
    EXPECT_EQ(KPADSetConnectHandler(chan, nullptr), nullptr);
    KPADSetBtnRepeat(chan, 0.5f, 0.1f);
    KPADDpdOn(chan);
    WPADSetMotor(chan, 1);
    // Each of the nine calls above records exactly one assertion for a bad channel. WPADGetType
    // leaves type unchanged at 7.
    EXPECT_EQ(asserts.count(), 9u);
    EXPECT_EQ(asserts.last().msg, "Failed assertion (0 <= chan) && (chan < WPAD_MAX_CONTROLLERS)");
  }
  EXPECT_EQ(type, 7u);
}

// The fourth column is added as a translation: (−2 + 10, 1 + 20, 6 + 30) = (8, 21, 36). The result
// stays correct even when input and output are the same array.
TEST_F(KPadTest, MatrixTimesVector) {
  const f32 m[3][4] = {{0, -1, 0, 10}, {1, 0, 0, 20}, {0, 0, 2, 30}};
  f32 v[3] = {1, 2, 3};
  MTXMultVec(m, v, v);  // in place
  EXPECT_FLOAT_EQ(v[0], 8.0f);
  EXPECT_FLOAT_EQ(v[1], 21.0f);
  EXPECT_FLOAT_EQ(v[2], 36.0f);

  AssertRecorder asserts;
  f32 out[3] = {5, 5, 5};
  // A null matrix, input or output each raise one assertion and leave out untouched.
  MTXMultVec(nullptr, v, out);
  MTXMultVec(m, nullptr, out);
  MTXMultVec(m, v, nullptr);
  EXPECT_EQ(asserts.count(), 3u);
  EXPECT_FLOAT_EQ(out[0], 5.0f);

  f32 n[3] = {0, 1, 0};
  KPADInit();
  // The call returns 24 and rotates (0, 1, 0) by 24 degrees, so y becomes cos 24° and z becomes
  // sin 24°.
  EXPECT_FLOAT_EQ(KPADRotateFSAcc(n), 24.0f);
  EXPECT_NEAR(n[1], std::cos(24.0f * 3.14159265f / 180.0f), 1e-6f);
  EXPECT_NEAR(n[2], std::sin(24.0f * 3.14159265f / 180.0f), 1e-6f);
}

TEST_F(KPadTest, FatalErrorEndsTheProcess) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // other tests' threads may live on
  // OSFatal must end the process with EXIT_FAILURE. The death-test style is put back afterwards so
  // later tests run as before.
  EXPECT_EXIT(OSFatal("out of controllers"), ::testing::ExitedWithCode(EXIT_FAILURE), "");
  GTEST_FLAG_SET(death_test_style, style);
}

// KPADInit replaces slot 1's data callback with KPADiSamplingCallback, and KPADShutdown restores
// the callback that was set before. The counter is static so the captureless callback can reach
// it.
TEST_F(KPadTest, ShutdownGivesTheSlotsTheirCallbacksBack) {
  static int calls = 0;
  struct Own {
    static void Data(s32) { ++calls; }
  };
  RWiiMote::Get(1)->SetDataCallback(&Own::Data);
  KPADInit();
  EXPECT_EQ(RWiiMote::Get(1)->GetDataCallback(), &KPADiSamplingCallback);
  KPADShutdown();
  EXPECT_EQ(RWiiMote::Get(1)->GetDataCallback(), &Own::Data);
  EXPECT_FALSE(KPADIsInitialized());
}

}  // namespace
