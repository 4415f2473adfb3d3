/*
 * Keeps one process-wide bus of four simulated devices behind a single mutex; tests drive it
 * directly, and each FakeHidTransport reaches it through Get with a slot number set by Open. Write
 * records every output report and turns status requests, memory writes and memory reads into
 * answers, which Read hands out before queued and then steady reports. FakeHidScope swaps MakeFake
 * in as the transport factory and clears the bus at both ends of its life. FakeRemote builds the
 * byte layouts of input reports from plain field values.
 */
#include "tests/support/FakeHidTransport.h"

#include <chrono>
#include <thread>

namespace {

// Each call gives a new transport with no slot open.
std::unique_ptr<HidTransport> MakeFake() { return std::unique_ptr<HidTransport>(new FakeHidTransport()); }

}  // namespace

FakeHidBus& FakeHidBus::Get() {
  // A function-local static, made on first use and shared by every transport and test in the
  // process.
  static FakeHidBus bus;
  return bus;
}

void FakeHidBus::Clear() {
  std::lock_guard<std::mutex> hold(lock);
  // Resets each slot to a default Device, including registers, recorded writes and open counts.
  for (Device& d : devices) d = Device();
}

void FakeHidBus::Plug(u32 index, u16 vendor, u16 product) {
  std::lock_guard<std::mutex> hold(lock);
  // The index is masked with 3, so index 5 addresses slot 1; every per-slot call here does the
  // same.
  Device& d = devices[index & 3];
  d.present = true;
  d.vendor = vendor;
  d.product = product;
}

void FakeHidBus::Unplug(u32 index) {
  std::lock_guard<std::mutex> hold(lock);
  Device& d = devices[index & 3];
  d.present = false;
  // Pending input goes, but the ids, registers, flags, recorded writes and open count stay, so a
  // later Plug brings the same device back.
  d.queue.clear();
  d.answers.clear();
  d.steady.clear();
}

void FakeHidBus::QueueReport(u32 index, const Bytes& report, u32 delayMs) {
  std::lock_guard<std::mutex> hold(lock);
  devices[index & 3].queue.push_back({report, delayMs});
}

void FakeHidBus::SetSteadyReport(u32 index, const Bytes& report, u32 intervalMs) {
  std::lock_guard<std::mutex> hold(lock);
  devices[index & 3].steady = report;
  devices[index & 3].steadyMs = intervalMs;
}

void FakeHidBus::SetRegisters(u32 index, u32 address, const Bytes& bytes) {
  std::lock_guard<std::mutex> hold(lock);
  // One map entry per byte; three bytes at 0x16 fill 0x16, 0x17 and 0x18, overwriting earlier
  // values there.
  for (size_t i = 0; i < bytes.size(); ++i) devices[index & 3].registers[address + static_cast<u32>(i)] = bytes[i];
}

void FakeHidBus::SetExtension(u32 index, bool attached) {
  std::lock_guard<std::mutex> hold(lock);
  devices[index & 3].extension = attached;
}

void FakeHidBus::SetFailOpen(u32 index, bool fail) {
  std::lock_guard<std::mutex> hold(lock);
  devices[index & 3].failOpen = fail;
}

void FakeHidBus::SetFailWrites(u32 index, bool fail) {
  std::lock_guard<std::mutex> hold(lock);
  devices[index & 3].failWrites = fail;
}

void FakeHidBus::SetAcknowledgeWrites(u32 index, bool on) {
  std::lock_guard<std::mutex> hold(lock);
  devices[index & 3].acknowledge = on;
}

void FakeHidBus::SetReadError(u32 index, u8 error) {
  std::lock_guard<std::mutex> hold(lock);
  devices[index & 3].readError = error;
}

Bytes::size_type FakeHidBus::QueuedCount(u32 index) {
  std::lock_guard<std::mutex> hold(lock);
  return devices[index & 3].queue.size();
}

std::vector<Bytes> FakeHidBus::Writes(u32 index) {
  std::lock_guard<std::mutex> hold(lock);
  return devices[index & 3].writes;
}

void FakeHidBus::ClearWrites(u32 index) {
  std::lock_guard<std::mutex> hold(lock);
  devices[index & 3].writes.clear();
}

u32 FakeHidBus::OpenCount(u32 index) {
  std::lock_guard<std::mutex> hold(lock);
  return devices[index & 3].opens;
}

// index counts only present slots with matching ids, in slot order: with matches in slots 1 and 3,
// index 1 opens slot 3.
bool FakeHidBus::Open(u16 vendor, u16 product, u32 index, s32* device) {
  std::lock_guard<std::mutex> hold(lock);
  u32 matches = 0;
  for (s32 i = 0; i < 4; ++i) {
    Device& d = devices[i];
    if (!d.present || d.vendor != vendor || d.product != product) continue;
    if (matches++ != index) continue;
    // Counted before the failOpen check, so refused attempts show in OpenCount too.
    ++d.opens;
    if (d.failOpen) return false;
    *device = i;
    return true;
  }
  return false;
}

// The report is chosen and copied under the lock, but the steady interval is slept without it, so
// tests can queue and check during the sleep.
bool FakeHidBus::Read(s32 device, u8* buffer, u32 size, u32* bytesRead, u32 timeoutMs) {
  Bytes out;
  u32 sleepMs = 0;
  {
    std::lock_guard<std::mutex> hold(lock);
    Device& d = devices[device & 3];
    if (!d.present) return false;
    if (!d.answers.empty()) {
      out = d.answers.front();
      d.answers.erase(d.answers.begin());
    } else if (!d.queue.empty()) {
      Timed& t = d.queue.front();
      // The front report's delay is spent in whole time-outs: delay 25 with time-out 10 fails
      // twice (leaving 15, then 5) and the third read returns it; a delay equal to the time-out
      // also fails once and leaves 0.
      if (t.delayMs >= timeoutMs) {
        t.delayMs -= timeoutMs;
        return false;
      }
      out = t.report;
      d.queue.erase(d.queue.begin());
    } else if (!d.steady.empty()) {
      // A steady report is not removed, so it repeats until a queued report or answer takes
      // priority.
      out = d.steady;
      sleepMs = d.steadyMs;
    } else {
      return false;  // silence for the whole time-out
    }
  }
  if (sleepMs) std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
  // A report longer than the buffer is cut to size and its rest is dropped.
  const u32 n = static_cast<u32>(out.size()) < size ? static_cast<u32>(out.size()) : size;
  for (u32 i = 0; i < n; ++i) buffer[i] = out[i];
  if (bytesRead) *bytesRead = n;
  return true;
}

bool FakeHidBus::Write(s32 device, const u8* buffer, u32 size) {
  std::lock_guard<std::mutex> hold(lock);
  Device& d = devices[device & 3];
  // An absent slot or failing writes records nothing.
  if (!d.present || d.failWrites) return false;
  const Bytes report(buffer, buffer + size);
  d.writes.push_back(report);
  // A report under two bytes is recorded but not parsed.
  if (size < 2) return true;
  const u8 r = buffer[1] & 1;
  switch (buffer[0]) {
    case 0x15:
      // The status answer carries no buttons and the flag from SetExtension.
      d.answers.push_back(FakeRemote::Status(0, d.extension));
      break;
    case 0x16: {
      // The address takes byte 1 with its low bit cleared as the top byte and bytes 2 to 4 below
      // it: 04 A4 00 FA gives 0x04A400FA.
      const u32 address = (static_cast<u32>(buffer[1] & 0xFE) << 24) | (buffer[2] << 16) | (buffer[3] << 8) | buffer[4];
      // Byte 5 gives the number of data bytes, of which at most 16 are stored from byte 6 on.
      for (u32 i = 0; i < buffer[5] && i < 16; ++i) d.registers[address + i] = buffer[6 + i];
      if (d.acknowledge) d.answers.push_back({0x22, 0, 0, 0x16, 0});
      break;
    }
    case 0x17: {
      const u32 address = (static_cast<u32>(buffer[1] & 0xFE) << 24) | (buffer[2] << 16) | (buffer[3] << 8) | buffer[4];
      // The count is big-endian in bytes 5 and 6 and is answered in chunks of up to 16: a count of
      // 20 gives two answers, with 0xF and then 0x3 in the high nibble of byte 3.
      const u32 count = (buffer[5] << 8) | buffer[6];
      for (u32 at = 0; at < count; at += 16) {
        const u32 n = count - at < 16 ? count - at : 16;
        Bytes a(22, 0);
        a[0] = 0x21;
        // The low nibble carries the error; bytes 4 and 5 hold the low 16 bits of the chunk's
        // address, and registers never set read as 0.
        a[3] = static_cast<u8>(((n - 1) << 4) | d.readError);
        a[4] = static_cast<u8>((address + at) >> 8);
        a[5] = static_cast<u8>(address + at);
        for (u32 i = 0; i < n; ++i) {
          auto it = d.registers.find(address + at + i);
          a[6 + i] = it == d.registers.end() ? 0 : it->second;
        }
        d.answers.push_back(a);
        // With an error nibble set, only the first chunk is answered.
        if (d.readError) break;
      }
      break;
    }
    default:
      break;
  }
  (void)r;
  return true;
}

bool FakeHidTransport::Open(u16 vendor, u16 product, u32 index) {
  // Opening again first lets go of the slot held.
  if (device >= 0) Close();
  return FakeHidBus::Get().Open(vendor, product, index, &device);
}

bool FakeHidTransport::Close() {
  // Only forgets the slot; the bus keeps the device's state, and false means nothing was open.
  if (device < 0) return false;
  device = -1;
  return true;
}

bool FakeHidTransport::Read(u8* buffer, u32 size, u32* bytesRead, u32 timeoutMs) {
  // Zeroed first so a failed read reports no bytes.
  if (bytesRead) *bytesRead = 0;
  return device >= 0 && FakeHidBus::Get().Read(device, buffer, size, bytesRead, timeoutMs);
}

bool FakeHidTransport::Write(const u8* buffer, u32 size) {
  return device >= 0 && FakeHidBus::Get().Write(device, buffer, size);
}

// The constructor saves the factory that SetHidTransportFactory gives back and clears the bus
// after installing the fake.
FakeHidScope::FakeHidScope() : bus(FakeHidBus::Get()), previous_(SetHidTransportFactory(&MakeFake)) { bus.Clear(); }

FakeHidScope::~FakeHidScope() {
  // The previous factory is restored before the bus is cleared.
  SetHidTransportFactory(previous_);
  bus.Clear();
}

namespace FakeRemote {

// Seven bytes: buttons low byte then high byte, the extension flag in byte 3 and the battery in
// byte 6.
Bytes Status(u16 buttons, bool extension, u8 battery) {
  Bytes r(7, 0);
  r[0] = 0x20;
  r[1] = static_cast<u8>(buttons);
  r[2] = static_cast<u8>(buttons >> 8);
  r[3] = extension ? 0x02 : 0x00;
  r[6] = battery;
  return r;
}

Bytes Buttons(u16 buttons) { return {0x30, static_cast<u8>(buttons), static_cast<u8>(buttons >> 8)}; }

namespace {
// The high eight bits of each axis go to bytes 3 to 5 and the low bits into bits 5 and 6 of the
// button bytes, which are masked first: x = 513 gives byte 3 = 128 and 01 in bits 5 and 6 of byte
// 1.
void PutAcc(Bytes& r, Acc a) {
  // x keeps two low bits in byte 1 (bits 5, 6); y and z keep bit 1 only.
  r[1] = static_cast<u8>((r[1] & 0x9F) | ((a.x & 3) << 5));
  // y's bit 1 lands in bit 5 and z's in bit 6; bit 0 is lost, so y = 512 and y = 513 encode alike.
  r[2] = static_cast<u8>((r[2] & 0x9F) | ((a.y & 2) << 4) | ((a.z & 2) << 5));
  r[3] = static_cast<u8>(a.x >> 2);
  r[4] = static_cast<u8>(a.y >> 2);
  r[5] = static_cast<u8>(a.z >> 2);
}
}  // namespace

Bytes WithAcc(u16 buttons, Acc acc) {
  Bytes r(6, 0);
  r[0] = 0x31;
  r[1] = static_cast<u8>(buttons);
  r[2] = static_cast<u8>(buttons >> 8);
  PutAcc(r, acc);
  return r;
}

Bytes WithIR(u16 buttons, Acc acc, const IRPoint ir[4]) {
  Bytes r(18, 0);
  r[0] = 0x33;
  r[1] = static_cast<u8>(buttons);
  r[2] = static_cast<u8>(buttons >> 8);
  PutAcc(r, acc);
  for (u32 i = 0; i < 4; ++i) {
    u8* p = &r[6 + i * 3];
    // Three bytes per point from byte 6: the high bits of x and y, then y's two low bits in bits 6
    // and 7, x's in bits 4 and 5 and the size nibble below them.
    p[0] = static_cast<u8>(ir[i].x >> 2);
    p[1] = static_cast<u8>(ir[i].y >> 2);
    p[2] = static_cast<u8>(((ir[i].y & 3) << 6) | ((ir[i].x & 3) << 4) | (ir[i].sizeNibble & 0x0F));
  }
  return r;
}

// Subtracts and then xors in eight bits with wrap-around: 0x17 gives 0x00 and then 0x17.
u8 EncodeExtension(u8 plain) { return static_cast<u8>(static_cast<u8>(plain - 0x17) ^ 0x17); }

Bytes WithNunchuk(u16 buttons, Acc acc, u8 stickX, u8 stickY, Acc n) {
  Bytes r(22, 0);
  r[0] = 0x37;
  r[1] = static_cast<u8>(buttons);
  r[2] = static_cast<u8>(buttons >> 8);
  PutAcc(r, acc);
  // The sixth plain byte gathers the low acceleration bits; all six are then encoded into bytes 16
  // to 21.
  const u8 d5 = static_cast<u8>(((n.x & 3) << 5) | ((n.y & 2) << 4) | ((n.z & 2) << 5));
  const u8 plain[6] = {stickX, stickY, static_cast<u8>(n.x >> 2), static_cast<u8>(n.y >> 2),
                       static_cast<u8>(n.z >> 2), d5};
  for (u32 i = 0; i < 6; ++i) r[16 + i] = EncodeExtension(plain[i]);
  return r;
}

Bytes Calibration(Acc zero, Acc oneG) {
  return {static_cast<u8>(zero.x >> 2),
          static_cast<u8>(zero.y >> 2),
          static_cast<u8>(zero.z >> 2),
          static_cast<u8>(((zero.x & 3) << 4) | ((zero.y & 3) << 2) | (zero.z & 3)),
          static_cast<u8>(oneG.x >> 2),
          static_cast<u8>(oneG.y >> 2),
          static_cast<u8>(oneG.z >> 2),
          static_cast<u8>(((oneG.x & 3) << 4) | ((oneG.y & 3) << 2) | (oneG.z & 3))};
}

Bytes ExtensionId(u8 kind) {
  // One kind value fills both of the last two identifier bytes.
  const u8 plain[6] = {0x00, 0x00, 0xA4, 0x20, kind, kind};
  Bytes r(6);
  for (u32 i = 0; i < 6; ++i) r[i] = EncodeExtension(plain[i]);
  return r;
}

Bytes ExtensionId(u8 kind4, u8 kind5) {
  const u8 plain[6] = {0x00, 0x00, 0xA4, 0x20, kind4, kind5};
  Bytes r(6);
  for (u32 i = 0; i < 6; ++i) r[i] = EncodeExtension(plain[i]);
  return r;
}

Bytes WithExtension(u8 id, u16 buttons, Acc acc, const Bytes& plain) {
  // Any other id is sent as 0x37, with its offset and length.
  u32 at = 3, length = 8;
  switch (id) {
    case 0x32: at = 3; length = 8; break;
    case 0x34: at = 3; length = 19; break;
    case 0x35: at = 6; length = 16; break;
    default: id = 0x37; at = 16; length = 6; break;
  }
  Bytes r(22, 0);
  r[0] = id;
  r[1] = static_cast<u8>(buttons);
  r[2] = static_cast<u8>(buttons >> 8);
  // Acceleration is written only for 0x35 and 0x37; plain bytes past its end are taken as 0 and
  // encoded like the rest, so the filler is not zero on the wire, and bytes beyond length are
  // dropped.
  if (id == 0x35 || id == 0x37) PutAcc(r, acc);
  for (u32 i = 0; i < length; ++i) r[at + i] = EncodeExtension(i < plain.size() ? plain[i] : 0);
  return r;
}

Bytes ClassicBytes(const Classic& c) {
  // rx's five bits are split over the top bits of bytes 0 to 2 and lt's over bytes 2 and 3; the
  // inverted buttons follow with the high byte first.
  const u16 wire = static_cast<u16>(~c.buttons);  // pressed = 0 on the wire
  return {static_cast<u8>(((c.rx & 0x18) << 3) | (c.lx & 0x3F)),
          static_cast<u8>(((c.rx & 0x06) << 5) | (c.ly & 0x3F)),
          static_cast<u8>(((c.rx & 0x01) << 7) | ((c.lt & 0x18) << 2) | (c.ry & 0x1F)),
          static_cast<u8>(((c.lt & 0x07) << 5) | (c.rt & 0x1F)),
          static_cast<u8>(wire >> 8),
          static_cast<u8>(wire)};
}

}  // namespace FakeRemote
