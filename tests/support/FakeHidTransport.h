#pragma once
// A fake HID bus for the motion remotes.
//
// Up to four devices in index order, each with: timed input reports (a
// report waits behind the one before it for its delay; a read whose
// time-out runs out first fails, and the delay shrinks by that time-out),
// an optional steady report repeated while nothing else is queued, a
// register map answering memory reads (0x17) with read-data reports (0x21)
// and status requests (0x15) with a status report (0x20) showing the
// extension, every output report recorded, and failures on demand (open,
// read, write). Answers come before queued reports, as a remote answers at
// once. Thread-safe: the poll thread reads while a test queues and checks.
//
// FakeHidScope installs the fake as the transport factory and an empty bus
// for its lifetime; the previous factory comes back after.
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "engine/device/HidTransport.h"

typedef std::vector<u8> Bytes;

class FakeHidBus {
 public:
  static FakeHidBus& Get();

  void Clear();
  // A device at that index (0..3); the remote's ids by default.
  void Plug(u32 index, u16 vendor = 0x057E, u16 product = 0x0306);
  // Gone: opens skip it, reads and writes on open transports fail.
  void Unplug(u32 index);
  void QueueReport(u32 index, const Bytes& report, u32 delayMs = 0);
  // Repeated (after sleeping intervalMs of real time) while the queue is
  // empty; an empty report stops it.
  void SetSteadyReport(u32 index, const Bytes& report, u32 intervalMs = 1);
  void SetRegisters(u32 index, u32 address, const Bytes& bytes);
  // The extension bit of the status reports that the device sends.
  void SetExtension(u32 index, bool attached);
  void SetFailOpen(u32 index, bool fail);
  void SetFailWrites(u32 index, bool fail);
  // Memory writes (0x16) answered with an acknowledgement report (0x22),
  // as a remote does; off by default, so that queued reports come next.
  void SetAcknowledgeWrites(u32 index, bool on);
  // Read-data answers carry this error nibble (0: none).
  void SetReadError(u32 index, u8 error);

  Bytes::size_type QueuedCount(u32 index);
  std::vector<Bytes> Writes(u32 index);
  void ClearWrites(u32 index);
  u32 OpenCount(u32 index);

  // Transport side.
  bool Open(u16 vendor, u16 product, u32 index, s32* device);
  bool Read(s32 device, u8* buffer, u32 size, u32* bytesRead, u32 timeoutMs);
  bool Write(s32 device, const u8* buffer, u32 size);

 private:
  struct Timed {
    Bytes report;
    u32 delayMs;
  };
  struct Device {
    bool present = false;
    u16 vendor = 0, product = 0;
    std::vector<Timed> queue;
    std::vector<Bytes> answers;
    Bytes steady;
    u32 steadyMs = 1;
    std::map<u32, u8> registers;
    bool extension = false;
    bool failOpen = false, failWrites = false, acknowledge = false;
    u8 readError = 0;
    std::vector<Bytes> writes;
    u32 opens = 0;
  };
  std::mutex lock;
  Device devices[4];
};

class FakeHidTransport : public HidTransport {
 public:
  bool Open(u16 vendor, u16 product, u32 index) override;
  bool Close() override;
  bool Read(u8* buffer, u32 size, u32* bytesRead, u32 timeoutMs) override;
  bool Write(const u8* buffer, u32 size) override;
  bool IsOpen() const override { return device >= 0; }

 private:
  s32 device = -1;
};

class FakeHidScope {
 public:
  FakeHidScope();
  ~FakeHidScope();
  FakeHidScope(const FakeHidScope&) = delete;
  FakeHidScope& operator=(const FakeHidScope&) = delete;
  FakeHidBus& bus;

 private:
  HidTransportFactory previous_;
};

// Reports built from named fields, as a remote sends them.
namespace FakeRemote {
// 10-bit acceleration with the low bits in the button bytes, as decoded.
struct Acc {
  u16 x, y, z;
};
// An extended infrared point: 10-bit x, y before the 0.75 scale, size
// nibble (15: none).
struct IRPoint {
  u16 x, y;
  u8 sizeNibble;
};
Bytes Status(u16 buttons, bool extension, u8 battery = 0xC0);
Bytes Buttons(u16 buttons);                             // 0x30
Bytes WithAcc(u16 buttons, Acc acc);                    // 0x31
Bytes WithIR(u16 buttons, Acc acc, const IRPoint ir[4]);  // 0x33
// 0x37: basic infrared left empty, six Nunchuk bytes (stick, acc) encoded.
Bytes WithNunchuk(u16 buttons, Acc acc, u8 stickX, u8 stickY, Acc nunchukAcc);
// A byte as an extension sends it (the inverse of the decoding).
u8 EncodeExtension(u8 plain);
// The eight calibration bytes at 0x16 for zero and one-g values.
Bytes Calibration(Acc zero, Acc oneG);
// The six identifier bytes at 0x04A400FA, encoded: Nunchuk or Classic.
Bytes ExtensionId(u8 kind);
// The same with the two kind bytes given ("01 03" a guitar, "01 10" a train
// controller, "04 02" the Balance Board).
Bytes ExtensionId(u8 kind4, u8 kind5);
// A report carrying extension bytes (given plain, encoded here, zero
// filled): 0x32 (buttons, 8 bytes), 0x34 (buttons, 19), 0x35 (buttons,
// acceleration, 16) or 0x37 (buttons, acceleration, basic infrared left
// empty, 6).
Bytes WithExtension(u8 id, u16 buttons, Acc acc, const Bytes& plain);
// The Classic Controller's six bytes: buttons in its layout (pressed = 1),
// the left stick's 6-bit x and y, the right stick's and the triggers' 5-bit
// values.
struct Classic {
  u16 buttons;
  u8 lx, ly;
  u8 rx, ry;
  u8 lt, rt;
};
Bytes ClassicBytes(const Classic& c);
// A remote at rest, level: zero 512, one g 612 on every axis, z at +1 g.
constexpr Acc kZero = {512, 512, 512};
constexpr Acc kOneG = {612, 612, 612};
constexpr Acc kLevel = {512, 512, 612};
}  // namespace FakeRemote
