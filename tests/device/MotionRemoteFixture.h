#pragma once
// A fake HID bus for the remote slots, with memory reads answered at once,
// and every slot, the controller interface and the frame time put back
// after the test.
#include <gtest/gtest.h>

#include "engine/device/ControllerLayer.h"
#include "engine/device/KPad.h"
#include "engine/device/MotionRemote.h"
#include "tests/support/FakeHidTransport.h"

class RemoteFixture : public ::testing::Test {
 protected:
  void SetUp() override { RWiiMote::SetReplyWait(0); }
  void TearDown() override {
    WiiController::Shutdown();
    KPADShutdown();
    for (u32 i = 0; i < RWiiMote::kSlots; ++i) RWiiMote::Get(i)->Shutdown();
    RWiiMote::SetReplyWait(50);
    RWiiMote::SetFrameTime(0.0f);
  }

  // A remote at index i answering calibration reads (zero 512, one g 612).
  void PlugRemote(u32 i) {
    hid.bus.Plug(i);
    hid.bus.SetRegisters(i, 0x16, FakeRemote::Calibration(FakeRemote::kZero, FakeRemote::kOneG));
  }

  // A report with id and data bytes, padded to 22 bytes, as the slot sends it.
  static Bytes Out(std::initializer_list<u8> bytes) {
    Bytes r(bytes);
    r.resize(22, 0);
    return r;
  }

  FakeHidScope hid;
};
