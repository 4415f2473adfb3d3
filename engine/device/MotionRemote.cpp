/*
 * Drives the remotes in a fixed array of RWiiMote slots over a HID transport, one slot per
 * channel. PollLoop calls Poll on each slot in turn. Poll either retries TryConnect, which is
 * gated by a reconnect timer, or reads one input report without the lock and hands it to Decode
 * under the lock. Decode fills the core, fs and ext records and completes any pending request.
 * Synchronous memory reads and status requests send an output report and then pump reports through
 * Decode until OnReadData or OnStatus marks the request done or failed. Each slot's state is
 * guarded by its lock, which is taken again by locked methods called while it is already held.
 * Values shared by all slots sit in atomics.
 */
#include "engine/device/MotionRemote.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "engine/core/Log.h"
#include "engine/device/HidTransport.h"

namespace {

// Indexed by the 4-bit size field of a 12-byte-form IR point in ParseIR; ParseIR handles field 15
// before indexing, and fields 8 to 14 use the last entry.
constexpr u16 kIRSizes[8] = {0, 3, 12, 28, 50, 78, 113, 153};

struct SensitivityBlocks {
  u8 block1[9];
  u8 block2[2];
};
// One entry per IR sensitivity level 0 to 5. ApplyIR writes block1 and block2 into the camera's
// memory, and levels above 5 use the last entry.
constexpr SensitivityBlocks kSensitivity[6] = {
    {{0x02, 0x00, 0x00, 0x71, 0x01, 0x00, 0x64, 0x00, 0xFE}, {0xFD, 0x05}},
    {{0x02, 0x00, 0x00, 0x71, 0x01, 0x00, 0x96, 0x00, 0xB4}, {0xB3, 0x04}},
    {{0x02, 0x00, 0x00, 0x71, 0x01, 0x00, 0xAA, 0x00, 0x64}, {0x63, 0x03}},
    {{0x02, 0x00, 0x00, 0x71, 0x01, 0x00, 0xC8, 0x00, 0x36}, {0x35, 0x03}},
    {{0x07, 0x00, 0x00, 0x71, 0x01, 0x00, 0x72, 0x00, 0x20}, {0x01, 0x03}},
    {{0x02, 0x00, 0x00, 0x71, 0x01, 0x00, 0x90, 0x00, 0x41}, {0x40, 0x00}}};

// Holds the state shared by all slots. frameTime paces the reconnect timers, replyWaitMs is slept
// before each memory-read attempt, and the printer and screen-size hooks serve PrintInfo. The
// atomics let any thread set them without taking a slot's lock.
struct RemoteModule {
  RWiiMote slots[RWiiMote::kSlots];
  std::atomic<f32> frameTime{0.0f};
  std::atomic<u32> replyWaitMs{50};
  std::atomic<RWiiMote::InfoPrinter> printer{nullptr};
  std::atomic<RWiiMote::ScreenSizeQuery> screenSize{nullptr};
};

// A function-local static, so the slots are built on first use, each through the constructor's
// Reset.
RemoteModule& Module() {
  static RemoteModule m;
  return m;
}

// The index of a slot of the module, kSlots for another object.
u32 SlotIndex(const RWiiMote* slot) {
  // Compares raw addresses. A slot at base + 2 * sizeof(RWiiMote) gives 2, while an RWiiMote
  // outside the array falls outside the range and gives kSlots.
  const uintptr_t base = reinterpret_cast<uintptr_t>(Module().slots);
  const uintptr_t at = reinterpret_cast<uintptr_t>(slot);
  if (at < base || at >= base + sizeof(Module().slots)) return RWiiMote::kSlots;
  return static_cast<u32>((at - base) / sizeof(RWiiMote));
}

// Every extension byte passes through here: XOR with 0x17, then add 0x17 modulo 256. For example,
// 0x00 gives 0x2E and 0x17 gives 0x17.
u8 DecodeExtensionByte(u8 e) { return static_cast<u8>((e ^ 0x17) + 0x17); }

// Buttons of the Classic's layout from its two last bytes (pressed = 0 on
// the wire); bit 0x0100 is none.
u16 ClassicButtons(u8 high, u8 low) { return static_cast<u16>(~((high << 8) | low) & 0xFEFF); }

// The extensions that need a reading mode with their bytes.
bool FormatNeedsExtension(u8 format) { return (format >= 3 && format <= 8) || (format >= 10 && format <= 12); }

// A zero wait skips the sleep, so SetReplyWait(0) makes ReadMemory poll back to back.
void SleepMs(u32 ms) {
  if (ms) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

// Channels at or beyond kSlots give null.
RWiiMote* RWiiMote::Get(u32 channel) { return channel < kSlots ? &Module().slots[channel] : nullptr; }

// Seconds; TryConnect subtracts this from the reconnect timer on every call made while the timer
// runs.
void RWiiMote::SetFrameTime(f32 seconds) { Module().frameTime.store(seconds); }
f32 RWiiMote::GetFrameTime() { return Module().frameTime.load(); }
void RWiiMote::SetReplyWait(u32 milliseconds) { Module().replyWaitMs.store(milliseconds); }

// Reset clears only the connection state. The LEDs, rumble, callbacks and fs calibration are
// cleared by Shutdown instead.
RWiiMote::RWiiMote() { Reset(); }

// If the device is open, undoes a configured mode, reports -1 to the connect callback, then closes
// the device.
RWiiMote::~RWiiMote() {
  RMutexLock hold(lock);
  if (device && device->IsOpen()) {
    ModeReset();
    if (connectCallback) connectCallback(static_cast<s32>(channel), -1);
    device->Close();
  }
}

// Returns the slot to its unconnected state: report mode 0x30, IR sensitivity 5, device type
// DEV_NOT_FOUND. The device object, channel, LEDs, rumble and callbacks are kept, so a reconnect
// through TryConnect reuses them.
void RWiiMote::Reset() {
  reportMode = 0x30;
  statusByte = 0;
  battery = 0;
  std::memset(accZero, 0, sizeof(accZero));
  std::memset(accGain, 0, sizeof(accGain));
  std::memset(&core, 0, sizeof(core));
  std::memset(&fs, 0, sizeof(fs));
  std::memset(&ext, 0, sizeof(ext));
  std::memset(boardCalibration, 0, sizeof(boardCalibration));
  request = {};
  deviceType = DEV_NOT_FOUND;
  dataFormat = 0;
  irMode = 0;
  irSensitivity = 5;
  reconnectTimer = 0.0f;
  extension = 0;
  configured = 0;
  alive = 0;
}

// Besides Reset, drops the device object and every callback and clears enabled, so Poll does
// nothing until Connect runs again.
void RWiiMote::Shutdown() {
  RMutexLock hold(lock);
  if (device) device->Close();
  device.reset();
  Reset();
  std::memset(fsZero, 0, sizeof(fsZero));
  std::memset(fsGain, 0, sizeof(fsGain));
  std::memset(leds, 0, sizeof(leds));
  rumble = 0;
  dataCallback = nullptr;
  extensionCallback = nullptr;
  connectCallback = nullptr;
  irCallback = nullptr;
  enabled = 0;
  inStatus = 0;
}

// --- output reports --------------------------------------------------------

bool RWiiMote::SendReport(u8 id, const u8* data, u32 size) {
  // Sends a fixed kReportSize buffer, zero-padded, with the payload truncated to fit. The rumble
  // flag (0 or 1) is ORed into the first payload byte of every report, so any output report keeps
  // the rumble state.
  if (!device) return false;
  u8 out[kReportSize] = {};
  out[0] = id;
  if (size > kReportSize - 1) size = kReportSize - 1;
  if (size) std::memcpy(out + 1, data, size);
  out[1] |= rumble;
  return device->Write(out, kReportSize);
}

// The first byte is 0x00 for mode 0x30 and 0x04 for every other mode. reportMode is recorded even
// when the write fails.
bool RWiiMote::SendModeReport(u8 reportId) {
  const u8 data[2] = {static_cast<u8>(reportId == 0x30 ? 0x00 : 0x04), reportId};
  reportMode = reportId;
  return SendReport(0x12, data, 2);
}

// LED i maps to bit 0x10 << i, so leds {1,0,1,0} gives 0x50. SendReport adds the rumble bit, which
// is why SetRumble sends this report.
bool RWiiMote::SendLEDs() {
  u8 b = 0;
  for (u32 i = 0; i < 4; ++i)
    if (leds[i]) b |= static_cast<u8>(0x10 << i);
  return SendReport(0x11, &b, 1);
}

// The payload is a big-endian 4-byte address, the size, then up to 16 data bytes, with the rest of
// the 21 bytes zero. Only the send is checked; no reply is awaited.
bool RWiiMote::WriteMemory(u32 address, u8 size, const u8* data) {
  RMutexLock hold(lock);
  if (size > 16 || (size && !data)) return false;
  u8 d[21] = {};
  d[0] = static_cast<u8>(address >> 24);
  d[1] = static_cast<u8>(address >> 16);
  d[2] = static_cast<u8>(address >> 8);
  d[3] = static_cast<u8>(address);
  d[4] = size;
  if (size) std::memcpy(d + 5, data, size);
  return SendReport(0x16, d, 21);
}

// Formats 9, 0 and anything above 12 fall to the default and become format 0 with report 0x30.
bool RWiiMote::SetDataFormat(u8 format) {
  RMutexLock hold(lock);
  u8 id;
  switch (format) {
    case 1: id = 0x31; break;   // core, acceleration
    case 2: id = 0x33; break;   // core, acceleration, infrared
    case 3: id = 0x32; break;   // Nunchuk without acceleration
    case 4: id = 0x35; break;   // Nunchuk with acceleration
    case 5: id = 0x37; break;   // Nunchuk with acceleration and infrared
    case 6: id = 0x32; break;   // Classic
    case 7: id = 0x35; break;   // Classic with acceleration
    case 8: id = 0x37; break;   // Classic with acceleration and infrared
    case 10: id = 0x32; break;  // train controller (8 extension bytes)
    case 11: id = 0x37; break;  // guitar
    case 12: id = 0x34; break;  // Balance Board (11 extension bytes)
    default: id = 0x30; format = 0; break;
  }
  // Nothing is sent when both the format and the active report already match.
  if (format == dataFormat && id == reportMode) return true;
  // Stored before the extension check, so a format that needs an extension while none is attached
  // is remembered, yet returns false with nothing sent.
  dataFormat = format;
  if (FormatNeedsExtension(format) && !extension) return false;
  return SendModeReport(id);
}

// Sends only on a change, through the LED report, because SendReport ORs rumble into every report.
bool RWiiMote::SetRumble(bool on) {
  RMutexLock hold(lock);
  const u8 r = on ? 1 : 0;
  if (r == rumble) return true;
  rumble = r;
  return SendLEDs();
}

// Lights only LED index; an index of 4 or more turns all four off. TryConnect passes the channel.
bool RWiiMote::SetLED(u32 index) {
  RMutexLock hold(lock);
  for (u32 i = 0; i < 4; ++i) leds[i] = (i == index) ? 1 : 0;
  return SendLEDs();
}

// Any non-zero flag counts as on, and the report goes out only if some LED changed.
bool RWiiMote::SetLEDs(const u8 flags[4]) {
  RMutexLock hold(lock);
  bool changed = false;
  for (u32 i = 0; i < 4; ++i) {
    const u8 f = flags[i] ? 1 : 0;
    if (f != leds[i]) changed = true;
    leds[i] = f;
  }
  return changed ? SendLEDs() : true;
}

// --- infrared ----------------------------------------------------------------

bool RWiiMote::DisableIR() {
  // Takes no lock; its callers hold it. irMode is cleared even when a send fails.
  if (irMode == 0) return true;
  const u8 off = 0;
  const bool ok = SendReport(0x13, &off, 1) && SendReport(0x1A, &off, 1);
  irMode = 0;
  return ok;
}

// The camera mode follows the active report: 0x36 gives 1 and 0x33 gives 3. Any other report keeps
// the previous irMode unless asked is set. The seven sends run in order and stop at the first
// failure: both enables, control 1, the two sensitivity blocks, the mode, then control 8.
bool RWiiMote::ApplyIR(bool asked) {
  if (reportMode == 0x36) irMode = 1;
  else if (reportMode == 0x33) irMode = 3;
  // Asked for in another mode, the camera goes on in the form of the mode
  // that will carry it: the basic form with an extension (0x36, 0x37), the
  // extended one without (0x33). Otherwise the pointer of a remote with an
  // extension would never come.
  else if (asked) irMode = extension ? 1 : 3;
  if (irMode == 0) return DisableIR();
  const u8 on = 0x04;
  // Clamps the level again, so the table index never exceeds 5.
  const SensitivityBlocks& s = kSensitivity[irSensitivity <= 5 ? irSensitivity : 5];
  const u8 one = 0x01, eight = 0x08, mode = irMode;
  return SendReport(0x13, &on, 1) && SendReport(0x1A, &on, 1) && WriteMemory(0x04B00030, 1, &one) &&
         WriteMemory(0x04B00000, 9, s.block1) && WriteMemory(0x04B0001A, 2, s.block2) &&
         WriteMemory(0x04B00033, 1, &mode) && WriteMemory(0x04B00030, 1, &eight);
}

// On enable the IR callback gets 0 or -1 from the result. On disable it gets 0 before the camera
// is turned off.
bool RWiiMote::ControlDpd(bool on) {
  RMutexLock hold(lock);
  if (on) {
    const bool ok = ApplyIR(true);
    if (irCallback) irCallback(static_cast<s32>(channel), ok ? 0 : -1);
    return ok;
  }
  if (irCallback) irCallback(static_cast<s32>(channel), 0);
  return DisableIR();
}

// Re-applies with asked false, so the camera is only reprogrammed if the current report carries it
// or irMode is already set.
bool RWiiMote::SetIRSensitivity(u8 level) {
  RMutexLock hold(lock);
  irSensitivity = level <= 5 ? level : 5;
  return ApplyIR();
}

// --- configuration -----------------------------------------------------------

void RWiiMote::ModeReset() {
  // Does nothing unless Configure succeeded earlier. The flag is cleared first, and mode 0x30 is
  // sent only if a non-zero format was active.
  if (!configured) return;
  configured = 0;
  DisableIR();
  if (dataFormat != 0) {
    dataFormat = 0;
    SendModeReport(0x30);
  }
}

// Without an extension, uses format 2 (report 0x33, the 12-byte IR form). With one, sets format 5
// and report 0x37 directly, bypassing SetDataFormat. IR failures do not affect the result.
// configured records success, so a later ModeReset knows there is something to undo.
bool RWiiMote::Configure() {
  ModeReset();
  bool ok;
  if (!extension) {
    ok = SetDataFormat(2);
    ApplyIR();
  } else {
    ok = true;
    if (dataFormat != 5) {
      dataFormat = 5;
      ok = SendModeReport(0x37);
    }
    ApplyIR();
  }
  configured = ok ? 1 : 0;
  return ok;
}

// Zeroes all three records and stamps dev and err into core and fs.core; ext carries no stamp.
void RWiiMote::ClearRecords(s8 dev, s8 err) {
  std::memset(&core, 0, sizeof(core));
  std::memset(&fs, 0, sizeof(fs));
  std::memset(&ext, 0, sizeof(ext));
  core.dev = fs.core.dev = dev;
  core.err = fs.core.err = err;
}

// Bytes 0 to 2 are the high 8 bits of the zero-g X, Y and Z values, and byte 3 packs their low 2
// bits at bits 5-4, 3-2 and 1-0. Bytes 4 to 7 repeat this for one g. For example, c[0]=0x80 and
// c[3]=0x10 give zero X = 513, stored as accZero 1.
bool RWiiMote::ReadCalibration() {
  u8 c[8];
  if (!ReadMemory(0x16, 8, c)) return false;
  const s16 zero[3] = {static_cast<s16>((c[0] << 2) | ((c[3] >> 4) & 3)),
                       static_cast<s16>((c[1] << 2) | ((c[3] >> 2) & 3)), static_cast<s16>((c[2] << 2) | (c[3] & 3))};
  const s16 one[3] = {static_cast<s16>((c[4] << 2) | ((c[7] >> 4) & 3)),
                      static_cast<s16>((c[5] << 2) | ((c[7] >> 2) & 3)), static_cast<s16>((c[6] << 2) | (c[7] & 3))};
  for (u32 i = 0; i < 3; ++i) {
    accZero[i] = static_cast<s16>(zero[i] - 512);
    accGain[i] = static_cast<s16>(one[i] - zero[i]);
  }
  return true;
}

// Writes 0 to 0x04A40040, then reads six identifier bytes and decodes them. Decoded bytes 2 and 3
// must be 0xA4 0x20, and bytes 4 and 5 select the type. A failed transfer or unknown kind leaves
// DEV_UNUSABLE. Board calibration is cleared on every call and re-read only for DEV_BALANCE_BOARD.
void RWiiMote::IdentifyExtension() {
  u8 type = DEV_UNUSABLE;
  const u8 init = 0x00;
  u8 id[6] = {};
  if (WriteMemory(0x04A40040, 1, &init) && ReadMemory(0x04A400FA, 6, id)) {
    for (u8& b : id) b = DecodeExtensionByte(b);
    if (id[2] == 0xA4 && id[3] == 0x20) {
      const u16 kind = static_cast<u16>((id[4] << 8) | id[5]);
      switch (kind) {
        case 0x0000: type = DEV_NUNCHUK; break;
        case 0x0101: type = DEV_CLASSIC; break;
        case 0x0103: type = DEV_GUITAR; break;
        case 0x0110: type = DEV_TRAIN; break;
        case 0x0402: type = DEV_BALANCE_BOARD; break;
        default: break;
      }
    }
  }
  deviceType = static_cast<s8>(type);
  std::memset(boardCalibration, 0, sizeof(boardCalibration));
  if (type == DEV_BALANCE_BOARD) ReadBoardCalibration();
}

// Reads three groups k of four big-endian words i, each byte decoded first; entry [k][i] comes
// from bytes (k*4+i)*2 and the next, so [1][2] uses bytes 12 and 13. On failure the zeroed table
// stays.
void RWiiMote::ReadBoardCalibration() {
  u8 c[24];
  if (!ReadMemory(0x04A40020, sizeof c, c)) {
    LogWarning(LOG_DEVICES, "WiiMote [%d]: the Balance Board's calibration cannot be read", static_cast<int>(channel));
    return;
  }
  for (u32 k = 0; k < 3; ++k)
    for (u32 i = 0; i < 4; ++i) {
      const u8* b = c + (k * 4 + i) * 2;
      boardCalibration[k][i] = static_cast<u16>((DecodeExtensionByte(b[0]) << 8) | DecodeExtensionByte(b[1]));
    }
}

bool RWiiMote::TryConnect() {
  // While the timer runs, each call only subtracts one frame time, so retries are spaced
  // kReconnectDelay seconds of frame time apart.
  if (reconnectTimer > 0.0f) {
    reconnectTimer -= GetFrameTime();
    return false;
  }
  Reset();
  // Stays 255 after a failed open, until the next attempt.
  dataFormat = 255;
  // The transport object is created once and reused across reconnects.
  if (!device) device = MakeHidTransport();
  if (!device || !device->Open(kVendor, kProduct, channel)) {
    reconnectTimer = kReconnectDelay;
    return false;
  }
  dataFormat = 0;
  if (!SendModeReport(0x30)) {
    Disconnect();
    reconnectTimer = kReconnectDelay;
    return false;
  }
  deviceType = DEV_CORE;
  if (!SetLED(channel) || !ReadCalibration()) {
    Disconnect();
    reconnectTimer = kReconnectDelay;
    return false;
  }
  // An extension plugged in before the connection shows in the status.
  RequestStatus();
  // The result is not checked; the connection counts as made either way.
  Configure();
  if (connectCallback) connectCallback(static_cast<s32>(channel), 0);
  return true;
}

bool RWiiMote::Connect(u8 ch) {
  RMutexLock hold(lock);
  enabled = 1;
  // Channels beyond the array use the last slot. enabled stays set after a failure, so Poll keeps
  // retrying.
  channel = ch < kSlots ? ch : kSlots - 1;
  alive = TryConnect() ? 1 : 0;
  return alive != 0;
}

bool RWiiMote::Disconnect() {
  RMutexLock hold(lock);
  ModeReset();
  if (connectCallback) connectCallback(static_cast<s32>(channel), -1);
  // The device object is kept for the next TryConnect; without one, returns false.
  return device ? device->Close() : false;
}

void RWiiMote::Lose() {
  // Set before Disconnect, so the next Poll waits out the delay before reconnecting.
  reconnectTimer = kReconnectDelay;
  ClearRecords(DEV_NOT_FOUND, -1);
  alive = 0;
  Disconnect();
}

// --- input -------------------------------------------------------------------

bool RWiiMote::ReadOneReport(u32 timeoutMs, u32* size) {
  *size = 0;
  // Cleared so bytes beyond a short report read as zero.
  std::memset(input, 0, sizeof(input));
  return device && device->Read(input, kReportSize, size, timeoutMs) && *size > 0;
}

bool RWiiMote::ReadMemory(u32 address, u16 size, u8* destination) {
  RMutexLock hold(lock);
  // Only one request may be pending (state 1). Status waits use the same request slot.
  if (request.state == 1 || !destination || size == 0) return false;
  // Bit 0 of the top address byte is cleared because SendReport ORs the rumble flag into that
  // byte.
  const u8 d[6] = {static_cast<u8>((address >> 24) & 0xFE), static_cast<u8>(address >> 16),
                   static_cast<u8>(address >> 8),         static_cast<u8>(address),
                   static_cast<u8>(size >> 8),            static_cast<u8>(size)};
  // Fields are state, destination, size, received, and the low 16 address bits that OnReadData
  // matches replies against.
  request = {1, destination, size, 0, static_cast<u16>(address)};
  if (!SendReport(0x17, d, 6)) {
    request = {};
    return false;
  }
  // Up to ten rounds, each sleeping the reply wait and then decoding one report of any kind, so
  // input arriving meanwhile still updates the records. The loop stops on state 2 (all bytes) or 3
  // (error). A 24-byte read answered in 16- and 8-byte replies ends after two rounds.
  for (u32 attempt = 0; attempt < 10 && request.state == 1; ++attempt) {
    SleepMs(Module().replyWaitMs.load());
    u32 n;
    if (!ReadOneReport(kReadTimeoutMs, &n)) break;
    Decode(input, n);
  }
  const bool ok = request.state == 2;
  request = {};
  return ok;
}

bool RWiiMote::RequestStatus() {
  RMutexLock hold(lock);
  if (request.state == 1) return false;
  const u8 zero = 0;
  if (!SendReport(0x15, &zero, 1)) return false;
  // A null destination marks a status wait; OnStatus moves it to state 2. Unlike ReadMemory, no
  // reply wait is slept.
  request = {1, nullptr, 0, 0, 0};
  for (u32 attempt = 0; attempt < 10 && request.state == 1; ++attempt) {
    u32 n;
    if (!ReadOneReport(kReadTimeoutMs, &n)) break;
    Decode(input, n);
  }
  const bool ok = request.state == 2;
  request = {};
  return ok;
}

void RWiiMote::ParseButtons(const u8* r) {
  // Bytes 1 and 2 form a little-endian word. Bits 5-7 of byte 1 are dropped because ParseAcc reads
  // the low acceleration bits there, and bits 0x6000 are kept only with an extension.
  const u16 b = static_cast<u16>((r[1] | (r[2] << 8)) & (extension ? 0xFF1F : 0x9F1F));
  core.buttons = fs.core.buttons = b;
}

void RWiiMote::ParseAcc(const u8* r, u32 at) {
  // at is the offset of the X, Y and Z high bytes. The result is raw minus (accZero + 512), the
  // calibrated zero, so raw 600 with zero 513 gives 87.
  const s32 x = (r[at] << 2) | ((r[1] >> 5) & 3);
  const s32 y = (r[at + 1] << 2) | ((r[2] >> 4) & 2);
  const s32 z = (r[at + 2] << 2) | ((r[2] >> 5) & 2);
  core.accX = fs.core.accX = static_cast<s16>(x - accZero[0] - 512);
  core.accY = fs.core.accY = static_cast<s16>(y - accZero[1] - 512);
  core.accZ = fs.core.accZ = static_cast<s16>(z - accZero[2] - 512);
}

void RWiiMote::ParseIR(const u8* p, u32 length) {
  // Four 3-byte points. For p = {0x40, 0x20, 0x35}: x = 256|3 = 259, y = 128 * 0.75 = 96, and size
  // field 5 gives 78.
  if (length == 12) {
    for (u32 i = 0; i < 4; ++i, p += 3) {
      WPADIRPoint& o = core.ir[i];
      const u32 s = p[2] & 0x0F;
      o.x = static_cast<u16>((p[0] << 2) | ((p[2] >> 4) & 3));
      o.y = static_cast<u16>(static_cast<f32>((p[1] << 2) | (p[2] >> 6)) * 0.75f);
      if (s == 15) {
        o.x = 0;
        o.size = 0;
      } else {
        // Sizes beyond the known eight take the largest one.
        o.size = kIRSizes[s < 8 ? s : 7];
      }
      o.index = static_cast<u8>(i);
    }
  } else if (length == 10) {
    // Two 5-byte groups. The first point of each gets full 10-bit coordinates; the second gets
    // only its high bytes shifted, and neither gets a size.
    for (u32 g = 0; g < 2; ++g, p += 5) {
      WPADIRPoint& a = core.ir[g * 2];
      WPADIRPoint& b = core.ir[g * 2 + 1];
      a.x = static_cast<u16>((p[0] << 2) | ((p[2] >> 4) & 3));
      a.y = static_cast<u16>((p[1] << 2) | (p[2] >> 6));
      b.x = static_cast<u16>(p[3] << 2);
      b.y = static_cast<u16>(p[4] << 2);
      a.size = b.size = 0;
      a.index = static_cast<u8>(g * 2);
      b.index = static_cast<u8>(g * 2 + 1);
    }
  } else if (length != 18) {
    LogInfo(LOG_DEVICES, "ParseIR() %d bytes mode not exists!", static_cast<int>(length));
  }
  // The fs record mirrors the core pointer data.
  std::memcpy(fs.core.ir, core.ir, sizeof(core.ir));
}

void RWiiMote::ParseExtension(const u8* p, u32 length) {
  u8 d[32];
  if (length > 32) length = 32;
  // Bytes are decoded even with no extension, but then nothing is stored. Below each type's
  // minimum length the record stays as Decode cleared it; report 0x37 passes only 6 bytes, too few
  // for DEV_TRAIN and DEV_BALANCE_BOARD.
  for (u32 i = 0; i < length; ++i) d[i] = DecodeExtensionByte(p[i]);
  if (!extension) return;
  switch (static_cast<u8>(deviceType)) {
    case DEV_NUNCHUK:
      if (length < 6) return;
      fs.fsStickX = d[0];
      fs.fsStickY = d[1];
      // Same packing as ParseAcc, measured from fsZero instead of accZero.
      fs.fsAccX = static_cast<s16>(((d[2] << 2) | ((d[5] >> 5) & 3)) - fsZero[0] - 512);
      fs.fsAccY = static_cast<s16>(((d[3] << 2) | ((d[5] >> 4) & 2)) - fsZero[1] - 512);
      fs.fsAccZ = static_cast<s16>(((d[4] << 2) | ((d[5] >> 5) & 2)) - fsZero[2] - 512);
      break;
    case DEV_CLASSIC: {
      if (length < 6) return;
      WPADCLStatus& c = ext.cl;
      const s32 lx = d[0] & 0x3F, ly = d[1] & 0x3F;
      // rx gathers five bits: d0 bits 7-6, d1 bits 7-6, then d2 bit 7. For d0=0xC0, d1=0x00 and
      // d2=0x80 that gives 25, so rstick[0] = (25-16)*32 = 288.
      const s32 rx = ((d[0] & 0xC0) >> 3) | ((d[1] & 0xC0) >> 5) | ((d[2] & 0x80) >> 7), ry = d[2] & 0x1F;
      // The 6-bit sticks are centred on 32, so raw 0 to 63 maps to -512 to 496.
      c.lstick[0] = static_cast<s16>((lx - 32) * 16);
      c.lstick[1] = static_cast<s16>((ly - 32) * 16);
      c.rstick[0] = static_cast<s16>((rx - 16) * 32);
      c.rstick[1] = static_cast<s16>((ry - 16) * 32);
      // Five bits, from d2 bits 6-5 and d3 bits 7-5, scaled by 8 to the range 0 to 248.
      c.ltrigger = static_cast<u8>((((d[2] & 0x60) >> 2) | ((d[3] & 0xE0) >> 5)) * 8);
      c.rtrigger = static_cast<u8>((d[3] & 0x1F) * 8);
      c.buttons = ClassicButtons(d[4], d[5]);
      break;
    }
    case DEV_GUITAR: {
      if (length < 6) return;
      WPADCLStatus& c = ext.cl;
      c.lstick[0] = static_cast<s16>(((d[0] & 0x3F) - 32) * 16);
      c.lstick[1] = static_cast<s16>(((d[1] & 0x3F) - 32) * 16);
      c.rstick[0] = c.rstick[1] = 0;
      c.ltrigger = static_cast<u8>((d[2] & 0x1F) * 8);  // touch bar
      c.rtrigger = static_cast<u8>((d[3] & 0x1F) * 8);  // whammy bar
      c.buttons = ClassicButtons(d[4], d[5]);
      break;
    }
    case DEV_TRAIN:
      if (length < 8) return;
      ext.tr.brake = d[4];
      ext.tr.power = d[5];
      ext.tr.buttons = ClassicButtons(d[6], d[7]);
      break;
    case DEV_BALANCE_BOARD:
      if (length < 11) return;
      // Four big-endian words from d0 to d7, temperature in d8, battery in d10; d9 is not read.
      for (u32 i = 0; i < 4; ++i) ext.bl.press[i] = static_cast<u16>((d[i * 2] << 8) | d[i * 2 + 1]);
      ext.bl.temperature = static_cast<s8>(d[8]);
      ext.bl.battery = d[10];
      break;
    default:
      break;
  }
}

void RWiiMote::OnStatus(const u8* r) {
  ParseButtons(r);
  statusByte = r[3];
  battery = r[6];
  // Completes a status wait but never a memory read, which always has a destination.
  if (request.state == 1 && !request.destination) request.state = 2;
  // Identification and reconfiguration read memory, which decodes further reports; a nested status
  // report only updates the fields above.
  if (inStatus) return;  // a status report met while handling one
  inStatus = 1;
  // Bit 0x02 of the status byte signals an attached extension. An active mode is undone before the
  // change and configured again after it.
  const u8 attached = (statusByte & 0x02) ? 1 : 0;
  const bool wasConfigured = configured != 0;
  if (wasConfigured) ModeReset();
  if (attached != extension) {
    extension = attached;
    if (attached) IdentifyExtension();
    else deviceType = DEV_CORE;
    if (extensionCallback) extensionCallback(static_cast<s32>(channel), static_cast<u8>(deviceType));
  }
  // A failed reconfiguration marks the records as not found.
  if (wasConfigured && !Configure()) ClearRecords(DEV_NOT_FOUND, -1);
  inStatus = 0;
}

void RWiiMote::OnReadData(const u8* r) {
  ParseButtons(r);
  // Ignored unless a memory read is pending.
  if (request.state != 1 || !request.destination) return;
  // A non-zero low nibble in byte 3 fails the request with state 3.
  if (r[3] & 0x0F) {
    request.state = 3;
    return;
  }
  // The high nibble plus one is the reply's byte count, 1 to 16. A reply is copied only at the
  // next expected offset and within size, so duplicates and overflows are dropped. For address
  // 0x0016 and size 8, r[3]=0x70 at 0x0016 copies 8 bytes and completes.
  const u32 n = (r[3] >> 4) + 1u;
  const u16 at = static_cast<u16>((r[4] << 8) | r[5]);
  if (at == static_cast<u16>(request.address + request.received) && request.received + n <= request.size) {
    std::memcpy(request.destination + request.received, r + 6, n);
    request.received = static_cast<u16>(request.received + n);
    if (request.received == request.size) request.state = 2;
  }
}

bool RWiiMote::Decode(const u8* report, u32 size) {
  RMutexLock hold(lock);
  // Copied into a zero-padded buffer, so parsers reading past a short report see zeros.
  u8 r[kReportSize] = {};
  if (size > kReportSize) size = kReportSize;
  if (size == 0) return false;
  std::memcpy(r, report, size);
  const u8 id = r[0];
  const bool data = id >= 0x30 && id <= 0x3F;
  if (data) {
    // Data reports start from cleared records, so fields the mode does not carry read as zero.
    std::memset(&core, 0, sizeof(core));
    std::memset(&fs, 0, sizeof(fs));
    std::memset(&ext, 0, sizeof(ext));
  }
  switch (id) {
    case 0x20: OnStatus(r); break;
    case 0x21: OnReadData(r); break;
    case 0x22: break;
    case 0x30: case 0x3E: case 0x3F: ParseButtons(r); break;
    case 0x31: ParseButtons(r); ParseAcc(r, 3); break;
    case 0x32: ParseButtons(r); ParseExtension(r + 3, 8); break;
    case 0x33: ParseButtons(r); ParseAcc(r, 3); ParseIR(r + 6, 12); break;
    case 0x34: ParseButtons(r); ParseExtension(r + 3, 19); break;
    case 0x35: ParseButtons(r); ParseAcc(r, 3); ParseExtension(r + 6, 16); break;
    case 0x36: ParseButtons(r); ParseIR(r + 3, 10); ParseExtension(r + 13, 9); break;
    case 0x37: ParseButtons(r); ParseAcc(r, 3); ParseIR(r + 6, 10); ParseExtension(r + 16, 6); break;
    case 0x3D: ParseExtension(r + 1, 21); break;
    default:
      // Unknown reports clear the records and return false, so Poll skips the data callback.
      ClearRecords(DEV_NOT_FOUND, -1);
      return false;
  }
  // Data reports up to 0x3D stamp the current device type with err 0, while 0x3E and 0x3F stamp
  // dev -1 and err -2. Status and read replies set err -2 unless it is already -1.
  if (id >= 0x30 && id <= 0x3D) {
    core.dev = fs.core.dev = deviceType;
    core.err = fs.core.err = 0;
  } else if (id >= 0x3E) {
    core.dev = fs.core.dev = -1;
    core.err = fs.core.err = -2;
  } else if (core.err != -1) {
    core.err = fs.core.err = -2;
  }
  return true;
}

void RWiiMote::Poll() {
  HidTransport* reader = nullptr;
  {
    RMutexLock hold(lock);
    if (!enabled) return;
    if (!(device && device->IsOpen() && alive)) {
      // Not connected: another TryConnect, which the timer may turn into a no-op.
      alive = TryConnect() ? 1 : 0;
      return;
    }
    reader = device.get();
  }
  // The wait for the report holds no lock, so that the GUI thread can send
  // rumble meanwhile; only this thread opens and closes the device.
  u8 report[kReportSize] = {};
  u32 n = 0;
  const bool got = reader->Read(report, kReportSize, &n, kReadTimeoutMs) && n > 0;
  WPADChannelCallback cb = nullptr;
  {
    RMutexLock hold(lock);
    if (!got) {
      // A failed or empty read counts as a lost connection.
      Lose();
      return;
    }
    if (!Decode(report, n)) return;
    cb = dataCallback;
    // Called with the slot's lock held.
    if (cb) cb(static_cast<s32>(channel));
  }
}

void RWiiMote::PollLoop(const std::atomic<bool>& stop) {
  using Clock = std::chrono::steady_clock;
  while (!stop.load()) {
    const Clock::time_point start = Clock::now();
    for (u32 i = 0; i < kSlots && !stop.load(); ++i) Module().slots[i].Poll();
    const f64 ms = std::chrono::duration<f64, std::milli>(Clock::now() - start).count();
    // Paces each full pass to about 1/120 s; a pass of 3 ms sleeps 5 ms, truncated from 5.33. stop
    // is also checked between slots.
    if (ms < 8.333333333333334) SleepMs(static_cast<u32>(8.333333333333334 - ms));
  }
}

// --- accessors ---------------------------------------------------------------

void RWiiMote::GetAccOneG(u32 kind, s16 out[3]) {
  RMutexLock hold(lock);
  // Kind 0 gives the remote's one-g gain and 1 the fs gain; any other kind gives zeros.
  const s16* src = kind == 0 ? accGain : kind == 1 ? fsGain : nullptr;
  for (u32 i = 0; i < 3; ++i) out[i] = src ? src[i] : 0;
}

void RWiiMote::TakeSnapshot(Snapshot* out, WPADFSStatus* record, WPADExtStatus* extRecord) {
  RMutexLock hold(lock);
  out->connected = device && device->IsOpen() && alive;
  out->dev = deviceType;
  out->format = dataFormat;
  out->irOn = irMode != 0;
  for (u32 i = 0; i < 3; ++i) {
    out->accOneG[i] = accGain[i];
    out->fsOneG[i] = fsGain[i];
  }
  std::memcpy(out->boardCalibration, boardCalibration, sizeof(boardCalibration));
  // ext is copied whatever the device type.
  if (extRecord) *extRecord = ext;
  if (!record) return;
  // The remote's own buttons, motion and pointer count with any extension.
  if (deviceType == DEV_NUNCHUK) {
    *record = fs;
  } else {
    // For other types only the core part is filled, and the remaining fs fields read as zero.
    std::memset(record, 0, sizeof(*record));
    record->core = core;
  }
}

s8 RWiiMote::GetDeviceType() { RMutexLock hold(lock); return deviceType; }
u8 RWiiMote::GetDataFormat() { RMutexLock hold(lock); return dataFormat; }
u8 RWiiMote::GetIRMode() { RMutexLock hold(lock); return irMode; }
u8 RWiiMote::GetIRSensitivity() { RMutexLock hold(lock); return irSensitivity; }
bool RWiiMote::IsConnected() { RMutexLock hold(lock); return device && device->IsOpen() && alive; }
bool RWiiMote::IsIROn() { RMutexLock hold(lock); return irMode != 0; }
bool RWiiMote::GetRumble() { RMutexLock hold(lock); return rumble != 0; }
u8 RWiiMote::GetReportMode() { RMutexLock hold(lock); return reportMode; }
bool RWiiMote::HasExtension() { RMutexLock hold(lock); return extension != 0; }
void RWiiMote::GetCore(WPADStatus* out) { RMutexLock hold(lock); *out = core; }
void RWiiMote::GetFS(WPADFSStatus* out) { RMutexLock hold(lock); *out = fs; }
void RWiiMote::GetExt(WPADExtStatus* out) { RMutexLock hold(lock); *out = ext; }

WPADChannelCallback RWiiMote::SetDataCallback(WPADChannelCallback cb) {
  return ExchangeLocked(lock, dataCallback, cb);
}
WPADResultCallback RWiiMote::SetExtensionCallback(WPADResultCallback cb) {
  return ExchangeLocked(lock, extensionCallback, cb);
}
WPADResultCallback RWiiMote::SetConnectCallback(WPADResultCallback cb) {
  return ExchangeLocked(lock, connectCallback, cb);
}
WPADResultCallback RWiiMote::SetIRCallback(WPADResultCallback cb) {
  return ExchangeLocked(lock, irCallback, cb);
}
WPADResultCallback RWiiMote::GetExtensionCallback() { RMutexLock hold(lock); return extensionCallback; }
WPADResultCallback RWiiMote::GetConnectCallback() { RMutexLock hold(lock); return connectCallback; }
WPADChannelCallback RWiiMote::GetDataCallback() { RMutexLock hold(lock); return dataCallback; }

void RWiiMote::FormatInfo(char* text, u32 size) {
  RMutexLock hold(lock);
  // A slot names its own channel, connected or not (the channel field is set
  // only by a connection).
  const u32 index = SlotIndex(this);
  const int ch = static_cast<int>(index < kSlots ? index : channel);
  if (device && device->IsOpen() && alive)
    std::snprintf(text, size, "WiiMote [%d] connected in mode 0x%x", ch, reportMode);
  else
    std::snprintf(text, size, "WiiMote [%d] not connected", ch);
}

void RWiiMote::SetInfoPrinter(InfoPrinter printer, ScreenSizeQuery screenSize) {
  Module().printer.store(printer);
  Module().screenSize.store(screenSize);
}

void RWiiMote::PrintInfo() {
  // The default is 640x480 unless a query is set. x = width/2 + 10, and slot 0 sits at 480 - 10 =
  // 470, slot 1 at 460. A slot outside the array uses row 0.
  s32 size[2] = {640, 480};
  if (ScreenSizeQuery query = Module().screenSize.load()) query(size);
  const u32 index = SlotIndex(this);
  const u32 ch = index < kSlots ? index : 0;
  PrintInfo(size[0] / 2 + 10, size[1] - static_cast<s32>(ch * 5 + 5) * 2);
}

void RWiiMote::PrintInfo(s32 x, s32 y) {
  InfoPrinter printer = Module().printer.load();
  // Without a printer, the text is not even formatted.
  if (!printer) return;
  char text[64];
  FormatInfo(text, sizeof text);
  printer(x, y, text);
}
