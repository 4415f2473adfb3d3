// Remote input reports through the fake HID bus into the slot's decoding
// and the controller interface's readings, with any of the extensions
// plugged (the Balance Board with calibration bytes from the input):
// nothing crashes, every reading stays finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/device/KPad.h"
#include "engine/device/MotionRemote.h"
#include "tests/support/FakeHidTransport.h"

namespace {

struct Setup {
  FakeHidScope hid;
  Setup() {
    RWiiMote::SetReplyWait(0);
    hid.bus.Plug(0);
    hid.bus.SetRegisters(0, 0x16, FakeRemote::Calibration(FakeRemote::kZero, FakeRemote::kOneG));
    hid.bus.SetRegisters(0, 0x04A400FA, FakeRemote::ExtensionId(0));
    KPADInit();
    KPADSetBtnRepeat(0, 0.5f, 0.1f);
    KPADSetPosParam(0, 0.05f, 1.0f);
  }
};

// The identifier kind bytes of the extensions: Nunchuk, Classic, guitar,
// train controller, Balance Board.
constexpr u8 kKinds[5][2] = {{0x00, 0x00}, {0x01, 0x01}, {0x01, 0x03}, {0x01, 0x10}, {0x04, 0x02}};

void CheckFinite(const KPADReading& r) {
  const f32 values[] = {r.acc[0], r.acc[1], r.acc[2], r.accMagnitude, r.pos[0], r.pos[1], r.horizon[0],
                        r.horizon[1], r.dist, r.verticalDir[0], r.verticalDir[1], r.ex.nunchuk.stick[0],
                        r.ex.nunchuk.exAcc[0]};
  for (f32 v : values)
    if (!std::isfinite(v)) std::abort();
  // The other extensions' blocks share the bytes: whichever one is in use
  // holds finite values.
  const f32* block = reinterpret_cast<const f32*>(&r.ex);
  if (r.deviceType == WPAD_DEV_CLASSIC || r.deviceType == WPAD_DEV_GUITAR || r.deviceType == WPAD_DEV_TRAIN)
    block += 3;  // after the button words
  const size_t floats = r.deviceType == WPAD_DEV_BALANCE_CHECKER ? 5 : r.deviceType == WPAD_DEV_CLASSIC ? 6
                        : r.deviceType == WPAD_DEV_GUITAR ? 6 : r.deviceType == WPAD_DEV_TRAIN ? 2 : 0;
  for (size_t i = 0; i < floats; ++i)
    if (!std::isfinite(block[i])) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  RWiiMote* remote = RWiiMote::Get(0);
  if (!remote->IsConnected()) {
    setup.hid.bus.ClearWrites(0);
    RWiiMote::SetFrameTime(4.0f);
    remote->Connect(0);
    remote->Poll();
  }
  if (size == 0) return 0;
  const bool dpd = data[0] & 1;
  const bool extension = data[0] & 2;
  const u8* kind = kKinds[(data[0] >> 2) % 5];
  if (dpd) KPADDpdOn(0);
  else KPADDpdOff(0);
  setup.hid.bus.SetExtension(0, extension);
  setup.hid.bus.SetRegisters(0, 0x04A400FA, FakeRemote::ExtensionId(kind[0], kind[1]));
  size_t at = 1;
  if (kind[0] == 0x04 && size >= at + 24) {
    setup.hid.bus.SetRegisters(0, 0x04A40020, Bytes(data + at, data + at + 24));
    at += 24;
  }
  u32 reports = 0;
  while (at < size && reports < 64) {
    const size_t n = data[at] % 23;
    ++at;
    const size_t take = n < size - at ? n : size - at;
    Bytes report(data + at, data + at + take);
    at += take;
    if (report.empty()) continue;
    setup.hid.bus.QueueReport(0, report);
    ++reports;
  }
  for (u32 i = 0; i < reports; ++i) {
    remote->Poll();
    KPADReading r[16];
    s32 error = 0;
    const s32 got = KPADReadEx(0, r, 16, &error);
    for (s32 k = 0; k < got; ++k) CheckFinite(r[k]);
  }
  setup.hid.bus.ClearWrites(0);
  return 0;
}
