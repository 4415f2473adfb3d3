/*
 * Fills each pad's PadStatus from the keyboard and touch point and, with the remote link on, from
 * the controller layer's remote status, then derives edges and auto-repeat. Init records the link
 * flag, restarts the controller layer when linked, and builds zeroed pad records whose read
 * callback is PadReadCB. UpdateAll refreshes the keyboard and controller layer, then calls Update
 * on each pad, which moves current to previous and refills current from raw, through the remap
 * table when one is set. Flush reads the same way but leaves previous equal to current.
 */
#include "engine/device/Input.h"

#include <cstring>

#include "engine/core/Array.h"
#include "engine/core/Assert.h"
#include "engine/core/RTimer.h"
#include "engine/device/ControllerLayer.h"
#include "engine/device/Keyboard.h"
#include "engine/device/Touch.h"

namespace {

// Auto-repeat delays in seconds: the first repeat comes after 0.3 s of holding and later ones
// every 0.05 s, both counted down by frame time.
constexpr f32 kFirstRepeat = 0.3f;
constexpr f32 kNextRepeat = 0.05f;

// Which key sets which bit of the button word.
struct KeyButton {
  s32 key;
  u32 bit;
};
constexpr KeyButton kKeyButtons[] = {
    {'Z', Input::BUTTON_A},        {'X', Input::BUTTON_B},        {KEY_BACK, Input::BUTTON_BACK},
    {KEY_RETURN, Input::BUTTON_START}, {KEY_RIGHT, Input::BUTTON_RIGHT}, {KEY_LEFT, Input::BUTTON_LEFT},
    {KEY_UP, Input::BUTTON_UP},    {KEY_DOWN, Input::BUTTON_DOWN}, {'S', Input::BUTTON_R},
    {'A', Input::BUTTON_L},        {'C', Input::BUTTON_X},        {'V', Input::BUTTON_Y},
    {KEY_F11, Input::BUTTON_DEBUG}};

struct InputState {
  Array<Input, 4> pads;
  u32 remoteLink = 0;
};

InputState& Pads() {
  static InputState s;
  return s;
}

bool OneBit(u32 v) { return v != 0 && (v & (v - 1)) == 0; }

void UpdateCore(PadStatus* status, const WiiRemoteStatus& remote, u32 flags) {
  status->buttons = remote.buttons;
  status->x = static_cast<s16>(static_cast<s32>(remote.pointer[0]));
  status->y = static_cast<s16>(static_cast<s32>(remote.pointer[1]));
  if ((flags & 0x700) == 0x100) std::memcpy(status->stick, remote.pointerStick, sizeof(status->stick));
  std::memcpy(status->acc, remote.acc, sizeof(status->acc));
  status->accMagnitude = remote.accMagnitude;
  status->accChange = remote.accChange;
  status->gesture = remote.gesture;
}

// UpdateCore runs first, then stick is overwritten by the Nunchuk stick, so a pointer stick copied
// there at 0x100 is lost; only (flags & 0x700) above 0x100 keeps it, in stick2.
void UpdateNunchuk(PadStatus* status, const WiiRemoteStatus& remote, u32 flags) {
  UpdateCore(status, remote, flags);
  std::memcpy(status->stick, remote.stick, sizeof(status->stick));
  if ((flags & 0x700) > 0x100) std::memcpy(status->stick2, remote.pointerStick, sizeof(status->stick2));
  std::memcpy(status->exAcc, remote.exAcc, sizeof(status->exAcc));
  status->exAccMagnitude = remote.exAccMagnitude;
  status->exAccChange = remote.exAccChange;
  status->exGesture = remote.exGesture;
}

}  // namespace

// Traced: flags 0x60001 (FLAG_NUNCHUK, FLAG_RUMBLE, FLAG_POINTER) reaches 0x502 in the first
// branch and returns there because bit 0x20 is clear; flags 0x60000 has a zero low byte, gives
// 0x401, and the pointer step at the end adds 0x100 for 0x501.
u32 ToControllerMask(u32 flags) {
  u32 r;
  if ((flags & 0xFF) == 0) {
    r = (flags & Input::FLAG_RUMBLE) ? 0x401 : 0x1;
  } else {
    r = 0;
    if (flags & 0x1) {
      r = 0x2;
      if (flags & Input::FLAG_RUMBLE) r = 0x402;
      if (flags & Input::FLAG_POINTER) r = (flags & Input::FLAG_RUMBLE) ? 0x502 : 0x102;
    }
    if (flags & 0x2) {
      r |= 0x4;
      if (flags & Input::FLAG_CLASSIC_RUMBLE) r |= 0x800;
      if (flags & Input::FLAG_CLASSIC_POINTER) r |= 0x200;
    }
    if (flags & 0x4) r |= 0x8;
    if (flags & 0x8) r |= 0x10;
    if (flags & 0x10) r |= 0x20;
    // Without bit 0x20 the mask returns here, so FLAG_POINTER counts only through the 0x1 branch
    // above.
    if (!(flags & 0x20)) {
      if (flags & Input::FLAG_PASS_8000) r |= 0x8000;
      return r;
    }
    r |= 0x40;
    if (flags & Input::FLAG_RUMBLE) r |= 0x400;
  }
  if (flags & Input::FLAG_POINTER) r |= 0x100;
  if (flags & Input::FLAG_PASS_8000) r |= 0x8000;
  return r;
}

// Control and Shift held together make a host command of the next key (the
// developer tools' Ctrl+Shift+Z, X, S, A, C, V...): the letters then press
// no buttons.
bool IsLetterKey(s32 key) { return key >= 'A' && key <= 'Z'; }

void UpdateKeyboard(PadStatus* status) {
  u32 buttons = 0;
  if (RKEYBOARD::IsEnabled()) {
    // Letter keys are dropped only while Control and Shift are both down; arrows, Return,
    // Backspace and F11 still press their buttons.
    const bool chord = RKEYBOARD::IsDown(KEY_CONTROL) && RKEYBOARD::IsDown(KEY_SHIFT);
    for (const KeyButton& kb : kKeyButtons)
      if (RKEYBOARD::IsDown(kb.key) && !(chord && IsLetterKey(kb.key))) buttons |= kb.bit;
  }
  status->buttons = buttons;
  RTouchPos pos;
  RTouch::GetPos(&pos);
  status->x = static_cast<s16>(pos.x);
  status->y = static_cast<s16>(pos.y);
}

void PadReadCB(Input* pad) {
  PadStatus* status = pad->readTarget;
  UpdateKeyboard(status);
  // With the link off the pad is keyboard and touch only, and connection keeps its value,
  // CONNECTED after Init's zeroing.
  if (!Input::IsRemoteLinkOn()) return;

  // connection follows the debounced state, while the remote data below is gated by the
  // undebounced code, so the two can differ.
  switch (WiiController::GetDebouncedConnection(pad->padIndex)) {
    case -1: pad->connection = Input::NO_REMOTE; break;
    case 0: pad->connection = Input::CONNECTED; break;
    case 1: pad->connection = Input::MISSING_EXTENSION; break;
    case 2: pad->connection = Input::REFUSED_EXTENSION; break;
    default: break;
  }
  const s32 code = WiiController::GetConnection(pad->padIndex);
  const WiiRemoteStatus* remote = WiiController::GetStatus(pad->padIndex);
  if (code < 0 || !remote) return;  // no remote: the keyboard's result stays

  if (status->rumble) {
    WiiController::StartRumble(pad->padIndex, 0.1f, 0.0f, 0.2f, 0.0f);
    status->rumble = 0;
  }
  if (code != 0) {
    UpdateCore(status, *remote, pad->flags);
    return;
  }
  switch (WiiController::GetExtensionType(pad->padIndex)) {
    case WiiController::EXT_NONE: UpdateCore(status, *remote, pad->flags); break;
    case WiiController::EXT_NUNCHUK: UpdateNunchuk(status, *remote, pad->flags); break;
    case WiiController::EXT_CLASSIC:
      UpdateCore(status, *remote, pad->flags);
      R_ASSERT_MSG(false, "UpdateClassicController() CODE NOT YET READY!!!");
      break;
    case WiiController::EXT_BALANCE_BOARD:
      R_ASSERT_MSG(false, "UpdateBalanceBoard() CODE NOT YET READY!!!");
      break;
    case WiiController::EXT_MASTER:
      UpdateCore(status, *remote, pad->flags);
      R_ASSERT_MSG(false, "UpdateMaster() CODE NOT YET READY!!!");
      break;
    case WiiController::EXT_GUITAR:
      UpdateCore(status, *remote, pad->flags);
      R_ASSERT_MSG(false, "UpdateGuitar() CODE NOT YET READY!!!");
      break;
    default:
      R_ASSERT_MSG(false, "Pad extension type not supported and pad->IsConnectedGood()?! How could happens this???");
      break;
  }
}

void Input::Init(u32 flags, u32 count) {
  InputState& s = Pads();
  // Bit 22 is FLAG_REMOTE_LINK; it is stored even when count is over kMaxPads and Init then
  // returns with nothing else done.
  s.remoteLink = (flags >> 22) & 1;
  if (count > kMaxPads) return;
  // A link left running by an earlier start ends here (its thread joined).
  if (WiiController::IsStarted()) WiiController::Shutdown();
  if (s.remoteLink) {
    WiiController::Start(ToControllerMask(flags), count);
    WiiController::StartPolling();
  }
  RKEYBOARD::Reset();
  RTouch::Init();
  s.pads.Reset();
  if (count > 0) s.pads.Realloc(static_cast<s32>(count));
  for (u32 i = 0; i < count; ++i) {
    if (s.remoteLink) WiiController::SetPointerStickFactor(i, 0.3f, 0.3f, true);
    Input* pad = s.pads.AddNew();
    if (!pad) break;
    // The record is zeroed after AddNew, so each PadStatus, the remap pointers and connection
    // start at 0 or null; only the fields set next differ.
    std::memset(static_cast<void*>(pad), 0, sizeof(Input));
    pad->padIndex = i;
    pad->readTarget = &pad->raw;
    pad->readCallback = PadReadCB;
    pad->repeatTimer = kFirstRepeat;
    pad->flags = flags;
    if (s.remoteLink) WiiController::SetControllerMask(i, ToControllerMask(flags));
  }
  RMotion::Init(RMotion::SENSOR_ACC | RMotion::SENSOR_GYRO | RMotion::SENSOR_TILT, 0);
}

void Input::UpdateAll() {
  RKEYBOARD::Update();
  if (Pads().remoteLink) WiiController::Update(RTimer::frameTime);
  for (Input& pad : Pads().pads) Update(&pad);
  RMotion::Update();
}

void Input::Update(Input* pad) {
  if (!pad) return;
  // A rumble request made on this frame's state reaches the read callback
  // once; a read that cannot play it drops it.
  pad->raw.rumble = pad->current.rumble;
  pad->readCallback(pad);
  pad->raw.rumble = 0;
  pad->previous = pad->current;
  // Remap consumes raw.buttons, so after a remapped update raw no longer holds the buttons that
  // were read.
  pad->current = pad->remap ? Remap(pad) : pad->raw;

  const u32 d = pad->current.buttons & BUTTON_REPEAT;
  // Repeat runs only while exactly one repeat bit (a direction, R or L) is held on both frames;
  // holding two resets the timer. Clearing the bit from previous makes Pressed report it again. At
  // 60 frames a second the first repeat comes after about 18 held frames, then about every 3 or 4.
  if ((pad->previous.buttons & d) && OneBit(d)) {
    if (pad->repeatTimer > 0.0f) {
      pad->repeatTimer -= RTimer::frameTime;
    } else {
      pad->repeatTimer = kNextRepeat;
      pad->previous.buttons &= ~d;
    }
  } else {
    pad->repeatTimer = kFirstRepeat;
  }
}

void Input::SetReadCallback(Input* pad, ReadCallback callback) {
  if (pad) pad->readCallback = callback ? callback : PadReadCB;
}

PadStatus* Input::GetStatus(Input* pad) { return pad ? &pad->current : nullptr; }

void Input::Read(Input* pad) {
  if (!pad) return;
  // The callback's result stays in raw and current is not refilled, so previous equals current and
  // Pressed reports nothing until the next Update.
  pad->previous = pad->current;
  pad->readCallback(pad);
}

void Input::Flush(Input* pad) {
  if (!pad) return;
  pad->readCallback(pad);
  // Flush never copies current.rumble into raw, so no rumble plays during a flush, and clearing
  // keeps a leftover value out of current.
  pad->raw.rumble = 0;
  pad->current = pad->remap ? Remap(pad) : pad->raw;
  pad->previous = pad->current;
  pad->repeatTimer = kFirstRepeat;
}

void Input::FlushAll() {
  RKEYBOARD::Reset();
  RTouch::ForgetOwedPresses();
  for (Input& pad : Pads().pads) Flush(&pad);
  RMotion::Reset();
}

Input* Input::Get(s32 index) { return Pads().pads.At(index); }

s32 Input::GetCount() { return Pads().pads.Count(); }

void Input::Shutdown() {
  if (WiiController::IsStarted()) WiiController::Shutdown();
  Pads().pads.Reset();
  RTouch::Shutdown();
  RMotion::Shutdown();
}

void Input::SetFlags(Input* pad, u32 flags) {
  if (!pad) return;
  pad->flags = flags;
  if (Pads().remoteLink) WiiController::SetControllerMask(pad->padIndex, ToControllerMask(flags));
}

void Input::ClearButtons(Input* pad, u32 mask) {
  if (!pad) return;
  pad->current.buttons &= ~mask;
  pad->previous.buttons &= ~mask;
}

bool Input::AnyKeyPressed(Input* pad) {
  if (!pad) return false;
  // With the link on only the remote's buttons count; the keyboard and touch are not checked.
  if (Pads().remoteLink) return WiiController::AnyButtonPressed(pad->padIndex);
  return pad->Pressed() != 0 || RTouch::IsTouching();
}

void Input::SetRemapTables(Input* pad, const u32* defaults, u32* active, u16 count) {
  if (!pad) return;
  pad->defaultRemap = defaults;
  pad->remap = active;
  pad->remapCount = count;
}

void Input::RestoreRemap(Input* pad) {
  if (!pad || !pad->defaultRemap || !pad->remap) return;
  std::memcpy(pad->remap, pad->defaultRemap, pad->remapCount * sizeof(u32));
}

PadStatus Input::Remap(Input* pad) {
  PadStatus out = {};
  out.x = pad->raw.x;
  out.y = pad->raw.y;
  for (u16 i = 0; i < pad->remapCount; ++i) {
    // Example: remap {0x2, 0x1} with raw buttons 0x1 gives 0x2; raw bits at or past remapCount are
    // dropped, and raw.buttons ends up shifted right by remapCount.
    if (pad->raw.buttons & 1) out.buttons |= pad->remap[i];
    pad->raw.buttons >>= 1;
  }
  return out;
}

void Input::StopRumbleAll() {
  for (s32 i = 0; i < Pads().pads.Count(); ++i) WiiController::StopRumble(static_cast<u32>(i));
}

void Input::SetGestureParams(Input* pad, const u32 first[10], const u32 second[10], bool remote) {
  if (pad) WiiController::SetGestureParams(pad->padIndex, first, second, remote);
}

void Input::PrintControllerInfo() { WiiController::PrintInfo(); }

bool Input::IsRemoteLinkOn() { return Pads().remoteLink != 0; }
