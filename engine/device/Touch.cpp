/*
 * Keeps one process-wide touch state, fed by mouse samples, and derives a fake accelerometer and
 * tilt from it. Each UpdateFromMouse moves the current point and flags into the previous ones,
 * converts the pixel position to centre-origin coordinates with y pointing up, and sets
 * FLAG_PRESSED and FLAG_DOUBLE_TAP. The query methods combine current and previous flags with the
 * host's hooks, which decide whether the current screen accepts touch at all. RMotion::Update
 * reads the same state, so it only sees a press after the mouse update for that frame has run.
 */
#include "engine/device/Touch.h"

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RTimer.h"
#include "engine/device/KeyStateSource.h"
#include "engine/device/NotedPress.h"

namespace {

// Pick distance meaning nothing has been picked; every mouse sample and ResetPoints restore it, so
// a value from SetPickDistance lasts only until the next sample.
constexpr f32 kNoPick = 520093696.0f;
// Seconds of RTimer::gameTime between two press starts for the second one to be flagged as a
// double tap.
constexpr f32 kDoubleTapTime = 0.3f;
// Rate used by RMotion::Init when it is passed a sample rate of 0.
constexpr u32 kDefaultSampleRate = 50;

bool DefaultTakesTouch() { return true; }
bool DefaultIdle() { return true; }
void PlatformSize(s32 size[2]) {
  size[0] = GetScreenWidth(GetPlatform());
  size[1] = GetScreenHeight(GetPlatform());
}

// The default hooks accept touch on every screen and take both sizes from the platform's screen;
// SetHooks replaces each one individually.
struct TouchState {
  TouchHooks hooks = {DefaultTakesTouch, DefaultIdle, PlatformSize, PlatformSize};
  u8 pointerMode = 0;
  u8 flags = 0;
  u8 prevFlags = 0;
  f32 lastPressTime = 0.0f;
  s32 x = 0, y = 0;
  s32 prevX = 0, prevY = 0;
  f32 pickDistance = 0.0f;
  NotedPress told;
};

struct MotionState {
  u32 accEnabled = 0;
  f32 acc[3] = {};
  u32 tiltEnabled = 0;
  f32 tilt[3] = {};
  u32 accSampleRate = 0;
  u32 tiltSampleRate = 0;
};

// Function-local static, so it is created on first use whatever order the engine starts in.
TouchState& Touch() {
  static TouchState s;
  return s;
}

MotionState& Motion() {
  static MotionState s;
  return s;
}

void ResetPoints(TouchState& s) {
  s.x = s.y = s.prevX = s.prevY = RTouch::NONE;
  s.pickDistance = kNoPick;
  s.flags = s.prevFlags = 0;
  s.told.Clear();
}

// One coordinate by the position rules: in pointer mode the stored value;
// otherwise only while pressed on the touch screen.
s32 Coordinate(s32 value, u8 flags) {
  const TouchState& s = Touch();
  if (s.pointerMode) return value;
  return RTouch::IsTouchScreen() && (flags & RTouch::FLAG_PRESSED) ? value : static_cast<s32>(RTouch::NONE);
}

void Zero(f32 v[3]) { v[0] = v[1] = v[2] = 0.0f; }

}  // namespace

// A null table, or a null entry in it, puts back that entry's default, so every hook stays
// callable.
void RTouch::SetHooks(const TouchHooks* hooks) {
  TouchHooks& h = Touch().hooks;
  h.currentScreenTakesTouch = hooks && hooks->currentScreenTakesTouch ? hooks->currentScreenTakesTouch : DefaultTakesTouch;
  h.processIdle = hooks && hooks->processIdle ? hooks->processIdle : DefaultIdle;
  h.screenSize = hooks && hooks->screenSize ? hooks->screenSize : PlatformSize;
  h.logicalSize = hooks && hooks->logicalSize ? hooks->logicalSize : PlatformSize;
}

void RTouch::Init() {
  TouchState& s = Touch();
  ResetPoints(s);
  s.pointerMode = 1;
  s.lastPressTime = 0.0f;
}

void RTouch::Clear() { ResetPoints(Touch()); }

void RTouch::UpdateFromMouse(const s32 p[2]) { UpdateFromMouse(p, GetKeyStateSource().IsLeftButtonDown()); }

void RTouch::UpdateFromMouse(const s32 p[2], bool leftDown) {
  TouchState& s = Touch();
  s.prevX = s.x;
  s.prevY = s.y;
  s32 size[2];
  s.hooks.screenSize(size);
  // Example: a 800x600 screen with the mouse at (500, 100) gives x = 500 - 400 = 100 and y = 300 -
  // 100 = 200.
  s.x = p[0] - (size[0] >> 1);
  s.y = (size[1] >> 1) - p[1];
  // prevFlags must be saved before Show, which needs to know whether the last sample was pressed.
  s.prevFlags = s.flags;
  // A click that began and ended since the last sample: pressed now, the
  // release read by the next update.
  const bool pressed = s.told.Show(leftDown, (s.prevFlags & FLAG_PRESSED) != 0, RTimer::ReadMillis());
  s.flags = pressed ? FLAG_PRESSED : 0;
  // Only the sample on which a press starts is timed, so holding the button keeps the flag it got
  // and does not re-time.
  if ((s.flags & FLAG_PRESSED) && !(s.prevFlags & FLAG_PRESSED)) {
    if (RTimer::gameTime - s.lastPressTime <= kDoubleTapTime) s.flags |= FLAG_DOUBLE_TAP;
    s.lastPressTime = RTimer::gameTime;
  }
  s.pickDistance = kNoPick;
}

void RTouch::NotePress() {
  Touch().told.Note();
}

void RTouch::ForgetOwedPresses() { Touch().told.ForgetOwed(); }

s32 RTouch::GetPos(RTouchPos* out) {
  out->x = GetX();
  out->y = GetY();
  return 1;
}

s32 RTouch::GetPrevPos(RTouchPos* out) {
  out->x = GetPrevX();
  out->y = GetPrevY();
  return 1;
}

s32 RTouch::GetX() { return Coordinate(Touch().x, Touch().flags); }
s32 RTouch::GetY() { return Coordinate(Touch().y, Touch().flags); }
s32 RTouch::GetPrevX() { return Coordinate(Touch().prevX, Touch().prevFlags); }
s32 RTouch::GetPrevY() { return Coordinate(Touch().prevY, Touch().prevFlags); }

void RTouch::GetRawPos(RTouchPos* out) {
  out->x = Touch().x;
  out->y = Touch().y;
}

bool RTouch::IsValid(const RTouchPos& pos) { return pos.x != NONE && pos.y != NONE; }

// Both hooks must agree; when either returns false, every Is/Was query below is false and
// Coordinate hides the position outside pointer mode.
bool RTouch::IsTouchScreen() {
  const TouchHooks& h = Touch().hooks;
  return h.currentScreenTakesTouch() && h.processIdle();
}

bool RTouch::IsTouching() { return IsTouchScreen() && (Touch().flags & FLAG_PRESSED); }
bool RTouch::WasTouching() { return IsTouchScreen() && (Touch().prevFlags & FLAG_PRESSED); }
bool RTouch::IsPressed() {
  return IsTouchScreen() && (Touch().flags & FLAG_PRESSED) && !(Touch().prevFlags & FLAG_PRESSED);
}
bool RTouch::IsReleased() {
  return IsTouchScreen() && !(Touch().flags & FLAG_PRESSED) && (Touch().prevFlags & FLAG_PRESSED);
}
bool RTouch::IsDoubleTap() { return IsTouchScreen() && (Touch().flags & FLAG_DOUBLE_TAP); }

f32 RTouch::GetPickDistance() { return Touch().pickDistance; }
void RTouch::SetPickDistance(f32 distance) { Touch().pickDistance = distance; }
u8 RTouch::GetFlags() { return Touch().flags; }
u8 RTouch::GetPrevFlags() { return Touch().prevFlags; }

void RTouch::Shutdown() {}

bool RMotion::Init(u8 sensors, u32 sampleRate) {
  MotionState& m = Motion();
  LogInfo(LOG_DEVICES, "RMotion Engine Initialization");
  // Init only sets the sample rates; accEnabled and tiltEnabled stay as they were until EnableAcc
  // or EnableTilt.
  if (sensors & SENSOR_ACC) m.accSampleRate = sampleRate ? sampleRate : kDefaultSampleRate;
  if (sensors & SENSOR_TILT) {
    LogInfo(LOG_DEVICES, "Init Tilt Sensor (valid sample rate: [%d, %d])", static_cast<int>(MIN_SAMPLE_RATE),
            static_cast<int>(MAX_SAMPLE_RATE));
    m.tiltSampleRate = sampleRate ? sampleRate : kDefaultSampleRate;
  }
  Zero(m.acc);
  Zero(m.tilt);
  // True only when sensors requests none of accelerometer, gyro or tilt.
  return (sensors & (SENSOR_ACC | SENSOR_GYRO | SENSOR_TILT)) == 0;
}

void RMotion::Update() {
  MotionState& m = Motion();
  const TouchState& s = Touch();
  // The values are only driven while the touch screen is pressed; otherwise the enabled sensors
  // read zero.
  if (RTouch::IsTouchScreen() && (s.flags & RTouch::FLAG_PRESSED)) {
    s32 size[2];
    s.hooks.logicalSize(size);
    const f32 halfW = static_cast<f32>(size[0]) * 0.5f;
    const f32 halfH = static_cast<f32>(size[1]) * 0.5f;
    const f32 x = static_cast<f32>(s.x), y = static_cast<f32>(s.y);
    if (m.accEnabled) {
      // Scaled by the logical size, not the screen size used for x and y: with 800x600, x = 100, y
      // = 200 gives acc = (-0.5, 1.33, 0.25).
      m.acc[0] = (-x / halfW) * 2.0f;
      m.acc[1] = 2.0f * (y / halfH);
      m.acc[2] = m.acc[0] * -0.5f;
    }
    if (m.tiltEnabled) {
      m.tilt[0] = 0.0f;
      // Same example: tilt = (0, 45, -60) degrees, so the screen edges reach 180 and 90.
      m.tilt[1] = x / halfW * 180.0f;
      m.tilt[2] = -y / halfH * 90.0f;
    }
    return;
  }
  if (m.accEnabled) Zero(m.acc);
  if (m.tiltEnabled) Zero(m.tilt);
}

void RMotion::Reset() {
  Zero(Motion().acc);
  Zero(Motion().tilt);
}

void RMotion::EnableTilt() {
  Motion().tiltEnabled = 1;
  Zero(Motion().tilt);
}
void RMotion::DisableTilt() {
  Motion().tiltEnabled = 0;
  Zero(Motion().tilt);
}
void RMotion::EnableAcc() {
  Motion().accEnabled = 1;
  Zero(Motion().acc);
}
void RMotion::DisableAcc() {
  Motion().accEnabled = 0;
  Zero(Motion().acc);
}
u32 RMotion::IsTiltEnabled() { return Motion().tiltEnabled; }
u32 RMotion::IsAccEnabled() { return Motion().accEnabled; }

void RMotion::GetTilt(f32 out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = Motion().tilt[i];
}
f32 RMotion::GetTiltX() { return Motion().tilt[1]; }
f32 RMotion::GetTiltY() { return Motion().tilt[2]; }
void RMotion::GetAcc(f32 out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = Motion().acc[i];
}
void RMotion::SetTiltSampleRate(u32 rate) { Motion().tiltSampleRate = rate; }
void RMotion::SetAccSampleRate(u32 rate) { Motion().accSampleRate = rate; }
u32 RMotion::GetTiltSampleRate() { return Motion().tiltSampleRate; }
u32 RMotion::GetAccSampleRate() { return Motion().accSampleRate; }

void RMotion::Disable() {
  Motion().accEnabled = 0;
  Motion().tiltEnabled = 0;
}

void RMotion::Shutdown() {}
