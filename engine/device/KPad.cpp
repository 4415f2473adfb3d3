/*
 * Turns raw controller slot samples into smoothed per-channel readings. The sampling callback
 * copies each snapshot into a per-channel ring and steers the camera command and data format. A
 * read then drains that ring oldest-first through the button, extension, acceleration and infrared
 * steps. Per-channel state lives in one static module, guarded by each channel's lock, while stick
 * limits, bar width and the distance range sit under a separate settings lock. Reads fail until
 * KPADInitEx has set state 3 and the initialised flag, and KPADReset only marks channels so that
 * their next read resets them. The board on channel 3 measures a zero offset in settle and
 * averaging phases driven from the sampling callback.
 */
#include "engine/device/KPad.h"

#include <atomic>
#include <initializer_list>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"

namespace {

// Fixed ring entries per channel; RingSize adds the channel's share of the caller's buffer on top
// of these.
constexpr u32 kRingSize = 16;
// Delay and next take this value while repeat is off; RepeatStep only counts while pulse is
// nonzero, so it is never reached then.
constexpr u16 kNoRepeatDelay = 40000;
// Acceleration is multiplied by the inverse of the one-g reading before clamping, so these limits
// are in g: ±3.4 for the remote, ±2.1 for the extension.
constexpr f32 kAccClamp = 3.4f;
constexpr f32 kExAccClamp = 2.1f;
// InRegion accepts x in (-0.95, 0.95) and y in (-0.7, 0.7), a margin inside the normalised camera
// frame.
constexpr f32 kRegionMargin = 0.05f;
// Base blend weight for the acceleration horizon and vertical direction, scaled by m squared: at 1
// g m is 1 and w is 0.05; at 0.5 g or 1.5 g m is 0.5 and w is 0.0125.
constexpr f32 kHorizonWeight = 0.05f;
// Second-stage blend of accHorizon into accHorizonSmooth on every sample that passes the magnitude
// test.
constexpr f32 kHorizonFollow = 0.06f;
// When accHorizon and its smoothed copy differ by at least 0.07, steady reloads to 100 and then
// counts down one per sample; while it is nonzero Infrared skips its direction check.
constexpr f32 kSteadyThreshold = 0.07f;
constexpr u16 kSteadyReload = 100;
// Minimum absolute cosine between a candidate pair and its reference direction; 0.9 is roughly 26
// degrees.
constexpr f32 kPairAcceptance = 0.9f;
// A tracked pair may differ from the last distance by at most 4%, and each unit of that relative
// error adds 25 to the score.
constexpr f32 kDistTolerance = 0.04f;
constexpr f32 kDistWeight = 25.0f;
// A lone point must lie within this distance of a previous end to be taken as that end.
constexpr f32 kSingleCapture = 0.1f;
// No pointer search runs unless verticalDir[0] exceeds this.
constexpr f32 kVerticalThreshold = 0.7f;
// Angle used to build fsRot at init; KPADRotateFSAcc also returns it.
constexpr f32 kNunchukRotationDeg = 24.0f;
constexpr f32 kClassicStickInner = 60.0f, kClassicStickOuter = 308.0f;
constexpr f32 kTriggerInner = 30.0f, kTriggerOuter = 180.0f;
constexpr f32 kLeverInner = 0.0f, kLeverOuter = 255.0f;
// Only this channel runs the board zero: 50 samples to settle, then 400 samples averaged.
constexpr s32 kBoardChannel = 3;
constexpr u32 kBoardSettle = 50;
constexpr u32 kBoardAverage = 400;

// The Balance Board's zero measurement.
enum : u8 { WBC_IDLE, WBC_PENDING, WBC_SETTLING, WBC_MEASURING, WBC_DONE };

// Smoothing settings for one output, read by Smooth; with radius 0 the loose mode moves by
// sensitivity times the full gap.
struct Param {
  f32 radius = 0.0f;
  f32 sensitivity = 1.0f;
  u32 mode = KPAD_PLAY_MODE_LOOSE;
};

// Repeat timer for one button word; delay and pulse are sample counts, since KPADSetBtnRepeat
// multiplies seconds by 200.
struct Repeat {
  u16 delay = kNoRepeatDelay;
  u16 pulse = 0;
  u32 time = 0;
  u32 next = kNoRepeatDelay;
};

// One camera point in normalised coordinates, valid only when inside the region and not an exact
// duplicate of an earlier point.
struct IRObject {
  f32 x, y;
  bool valid;
};

// All state for one controller; lock guards every member except busy, which is atomic.
struct Channel {
  RMutex lock;
  // Set by KPADiRead through compare_exchange so at most one read runs per channel; the read's
  // guard object clears it on every return.
  std::atomic<bool> busy{false};
  // Reading carried between reads: each sample's smoothing starts from it, and its held word is
  // the base for button edges.
  KPADReading last = {};
  Param pos, hori, dist, acc;
  Repeat repeat, exRepeat;
  // 0 handles buttons once per read on the newest sample, 1 handles them on every sample.
  u8 buttonProcMode = 0;
  // Pointer centre and the scale derived from it by RecomputeScale; the default scale is what
  // centre (0, 0) gives.
  f32 centre[2] = {0.0f, 0.0f};
  f32 scale = 1.25f / 0.75f;
  // Identity rotations for RotatePointer and RotateHorizon; KPADCalibrateDPD replaces both.
  f32 pointerRot[2] = {0.0f, -1.0f};
  f32 horizonRot[2] = {1.0f, 0.0f};
  IRObject obj[4] = {};
  u32 validCount = 0;
  // Ends of the last accepted pair; a lone point is matched against them.
  f32 ends[2][2] = {};
  f32 pairDir[2] = {1.0f, 0.0f};
  // lastGoodSep is only set after two pair results in a row, and the single-point fallback prefers
  // it to pairSep.
  f32 pairSep = 0.0f;
  f32 lastGoodSep = 0.0f;
  f32 lastDist = 0.0f;
  // Two-stage low-pass of the horizon seen by the accelerometer; pairs are judged against
  // accHorizon.
  f32 accHorizon[2] = {1.0f, 0.0f};
  f32 accHorizonSmooth[2] = {1.0f, 0.0f};
  u16 steady = 0;
  // Consecutive two-point results, held at 200 so the u8 cannot wrap.
  u8 pairCount = 0;
  // Last unsmoothed acceleration after remapping, read by KPADCalibrateDPD.
  f32 rawAcc[3] = {};
  // Defaults kept until a read finds a nonzero one-g value for that axis.
  f32 invGain[3] = {0.01f, 0.01f, 0.01f};
  f32 exInvGain[3] = {0.005f, 0.005f, 0.005f};
  KPADUnifiedWpadStatus ring[kRingSize] = {};
  KPADUnifiedWpadStatus* extra = nullptr;
  u32 extraCount = 0;
  // write is the next slot to fill; unread saturates at RingSize, so once the ring is full the
  // oldest unread samples are overwritten.
  u32 write = 0;
  u32 unread = 0;
  // Device seen on the last processed sample; a change marks that sample with err -7.
  u8 currentDev = WPAD_DEV_NOT_FOUND;
  KPADConnectCallback userConnect = nullptr;
  KPADSampleCallback userSample = nullptr;
  KPADDpdCallback dpdHandler = nullptr;
  // Slot handlers found at init, put back by KPADShutdown.
  WPADChannelCallback savedData = nullptr;
  WPADResultCallback savedConnect = nullptr;
  // resetPending makes the next read call ResetChannel; firstAfterReset stays true until one
  // sample has been processed after it.
  bool resetPending = false;
  bool firstAfterReset = true;
  // dpdTold is -1 before any notice, 0 after the handler was told 0, and 1 after it was told 1, so
  // neither notice repeats.
  bool dpdWanted = false;
  bool dpdOn = false;
  bool dpdBusy = false;
  u32 dpdCommandSent = 0;
  s32 dpdTold = -1;
  // aimingChanged asks the sampling callback to recompute centre and scale from aiming.
  bool aimingChanged = false;
  bool aiming = false;
  // When set, extension acceleration is rotated through fsRot.
  bool fsRotation = false;
  u8 exDev = WPAD_DEV_NOT_FOUND;  // the device whose block last.ex holds
  // The Balance Board's zero (channel 3): state, samples counted, sums and
  // the zero in kg per sensor, the temperatures of the zero and of the
  // latest sample.
  u8 wbcState = WBC_IDLE;
  u32 wbcCount = 0;
  f32 wbcSum[4] = {};
  f32 wbcZero[4] = {};
  // wbcTemperature copies lastTemperature when the temperature callback reports success;
  // lastTemperature is refreshed by every connected board sample.
  s8 wbcTemperature = 0;
  s8 lastTemperature = 0;

  u32 RingSize() const { return kRingSize + extraCount; }
  // Indices below kRingSize address ring, the rest address extra; callers keep i below RingSize,
  // and KPADInitEx sets extra whenever extraCount is nonzero.
  KPADUnifiedWpadStatus& Sample(u32 i) { return i < kRingSize ? ring[i] : extra[i - kRingSize]; }
};

// Shared by all channels; state 3 means ready, and initialised is set last in KPADInitEx and
// cleared last in KPADShutdown.
struct KPadModule {
  Channel ch[WPAD_MAX_CONTROLLERS];
  std::atomic<u8> state{0};
  std::atomic<bool> initialised{false};
  RMutex settingsLock;
  bool crossClamp = false;
  f32 stickInner = 15.0f, stickOuter = 71.0f;
  f32 barWidth = 0.2f;
  // dist is K divided by a pair's separation; KPADSetBarWidth and KPADReset recompute K from
  // barWidth.
  f32 K = 0.2f * 2.6050894f;
  // With distMin equal to K, a pair passes the lower distance bound only when its separation is at
  // most 1.
  f32 distMin = 0.2f * 2.6050894f;
  // KPADInitEx replaces this with the sensitivity level plus one.
  f32 distMax = 3.0f;
  f32 fsRot[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
};

// Function-local static: built on the first call and shared by every caller.
KPadModule& M() {
  static KPadModule m;
  return m;
}

// On an out-of-range channel this reports through ReportAssert and returns false; callers then
// return early instead of indexing.
bool ChanOk(s32 chan, const char* func) {
  if (chan >= 0 && chan < WPAD_MAX_CONTROLLERS) return true;
  ReportAssert(__FILE__, __LINE__, func, "(0 <= chan) && (chan < 4)",
               "Failed assertion (0 <= chan) && (chan < WPAD_MAX_CONTROLLERS)");
  return false;
}

// The variadic argument is the early return value, left empty for void functions.
#define KPAD_CHAN(chan, ...) \
  do {                       \
    if (!ChanOk(chan, __func__)) return __VA_ARGS__; \
  } while (0)

RWiiMote* Slot(s32 chan) { return RWiiMote::Get(static_cast<u32>(chan)); }

f32 Length2(f32 x, f32 y) { return std::sqrt(x * x + y * y); }

f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Tight mode ignores gaps within radius and follows the rest: radius 0.1, sensitivity 0.5, current
// 0, target 0.3 gives 0.1. Loose mode damps small gaps by (gap/radius)^4: with radius 0.2 a gap of
// 0.1 moves sensitivity × 0.1 × 0.0625.
f32 Smooth(f32 current, f32 target, const Param& p) {
  const f32 d = target - current;
  const f32 ad = std::fabs(d);
  if (p.mode == KPAD_PLAY_MODE_TIGHT) {
    if (ad <= p.radius) return current;
    return current + (d > 0 ? d - p.radius : d + p.radius) * p.sensitivity;
  }
  f32 k = 1.0f;
  if (ad < p.radius && p.radius > 0.0f) {
    const f32 r = ad / p.radius;
    k = r * r * r * r;
  }
  return current + p.sensitivity * d * k;
}

// A zero vector is left as it is rather than divided by zero.
void Normalise2(f32 v[2]) {
  const f32 l = std::sqrt(v[0] * v[0] + v[1] * v[1]);
  if (l > 0.0f) {
    v[0] /= l;
    v[1] /= l;
  }
}

// Rotation by a unit vector r relative to (0, -1).
void RotatePointer(const f32 r[2], const f32 v[2], f32 out[2]) {
  // With r = (0, -1) this returns v unchanged, which is why pointerRot starts there.
  const f32 x = -r[1] * v[0] + r[0] * v[1];
  const f32 y = -r[0] * v[0] - r[1] * v[1];
  out[0] = x;
  out[1] = y;
}

// Rotation by a unit vector h relative to (1, 0).
void RotateHorizon(const f32 h[2], const f32 v[2], f32 out[2]) {
  // With h = (1, 0) this returns v unchanged; other unit h rotate v by h's angle.
  const f32 x = h[0] * v[0] - h[1] * v[1];
  const f32 y = h[1] * v[0] + h[0] * v[1];
  out[0] = x;
  out[1] = y;
}

// Scale fits the shorter distance from centre to the frame edge: centre (0, -0.2) gives a = 1, b =
// 0.55 and scale ≈ 2.27.
void RecomputeScale(Channel& c) {
  const f32 a = 1.0f - std::fabs(c.centre[0]);
  const f32 b = 0.75f - std::fabs(c.centre[1]);
  c.scale = 1.25f / (a < b ? a : b);
}

// Clears the carried reading and tracking state but keeps device type and data format; verticalDir
// starts at (1, 0), which already passes the vertical threshold. Ring, settings and current device
// are untouched.
void ResetChannel(Channel& c) {
  const KPADReading keep = c.last;
  c.last = {};
  c.last.deviceType = keep.deviceType;
  c.last.dataFormat = keep.dataFormat;
  c.last.horizon[0] = 1.0f;
  c.last.verticalDir[0] = 1.0f;
  c.last.dist = 0.0f;
  c.repeat.time = c.exRepeat.time = 0;
  c.repeat.next = c.repeat.delay;
  c.exRepeat.next = c.exRepeat.delay;
  c.validCount = 0;
  c.pairSep = 0.0f;
  c.lastGoodSep = 0.0f;
  c.lastDist = 0.0f;
  c.pairDir[0] = 1.0f;
  c.pairDir[1] = 0.0f;
  c.accHorizon[0] = c.accHorizonSmooth[0] = 1.0f;
  c.accHorizon[1] = c.accHorizonSmooth[1] = 0.0f;
  c.steady = 0;
  c.pairCount = 0;
  c.firstAfterReset = true;
  c.resetPending = false;
}

// Every slot, not just unread ones, gets err -2, so KPADGetUnifiedWpadStatus shows them as failed.
void MarkNoData(Channel& c) {
  for (u32 i = 0; i < c.RingSize(); ++i) c.Sample(i).u.core.err = -2;
  c.unread = 0;
}

// --- reading steps ---------------------------------------------------------

// The repeat pulse of one button word: true when this step sets it.
bool RepeatStep(Repeat& rp, u32 held, u32 change, u32 pressed, u32 units) {
  // Any change restarts the timer, and a fresh press counts as a pulse when repeat is on. While
  // held, time advances by units and a pulse fires once it reaches next, which then steps by pulse
  // past time: delay 60, pulse 20 and units 1 pulse at 60, 80, 100 and so on.
  bool pulse = false;
  if (change) {
    rp.time = 0;
    rp.next = rp.delay;
    if (pressed && rp.pulse) pulse = true;
  } else if (held && rp.pulse) {
    rp.time = (rp.time + units) % 40000;
    // The while loop ends because this branch only runs with a nonzero pulse.
    if (rp.time >= rp.next) {
      pulse = true;
      while (rp.next <= rp.time) rp.next += rp.pulse;
    }
    // Past 20000, time and next drop by the same amount, keeping their gap.
    if (rp.time > 20000) {
      rp.time -= 20000;
      rp.next -= 20000;
    }
  }
  return pulse;
}

void Buttons(Channel& c, u32 raw, u32 units, KPADReading& r, bool nunchuk) {
  // The repeat bit is stripped so it never counts as a change.
  const u32 old = c.last.held & ~KPAD_BUTTON_RPT;
  u32 held = raw & 0x9FFF;
  // Bits under 0x6000 count only for the freestyle device, and not on the first sample after a
  // reset.
  if (nunchuk && !c.firstAfterReset) held |= raw & 0x6000;
  // change holds bits that flipped: newly set ones are pressed, newly cleared ones released.
  const u32 change = held ^ old;
  r.pressed = held & change;
  r.released = change & old;
  const bool pulse = RepeatStep(c.repeat, held, change, r.pressed, units);
  r.held = held | (pulse ? static_cast<u32>(KPAD_BUTTON_RPT) : 0u);
}

// The button words of the extension block, for the devices that have them.
struct ExButtonWords {
  u32* held;
  u32* pressed;
  u32* released;
};

// Returns false, leaving w untouched, for devices without extension button words.
bool ExButtonsOf(KPADReading& r, u8 dev, ExButtonWords* w) {
  switch (dev) {
    case WPAD_DEV_CLASSIC: *w = {&r.ex.classic.held, &r.ex.classic.pressed, &r.ex.classic.released}; return true;
    case WPAD_DEV_GUITAR: *w = {&r.ex.guitar.held, &r.ex.guitar.pressed, &r.ex.guitar.released}; return true;
    case WPAD_DEV_TRAIN: *w = {&r.ex.train.held, &r.ex.train.pressed, &r.ex.train.released}; return true;
    default: return false;
  }
}

// The extension's buttons: edges against the block's last word, and the
// repeat of its own timer.
void ExButtons(Channel& c, const KPADUnifiedWpadStatus& s, u32 units, KPADReading& r) {
  const u8 dev = static_cast<u8>(s.u.core.dev);
  ExButtonWords w;
  // Extension runs first on the same sample and sets exDev to the sample's device.
  if (dev != c.exDev || !ExButtonsOf(r, dev, &w)) return;
  // The train block has its own button word; the other devices read it from the classic-layout
  // block, masked to 16 bits.
  const u32 raw = dev == WPAD_DEV_TRAIN ? s.ext.tr.buttons : s.ext.cl.buttons;
  const u32 old = *w.held & ~KPAD_BUTTON_RPT;
  const u32 held = raw & 0xFFFF;
  const u32 change = held ^ old;
  *w.pressed = held & change;
  *w.released = change & old;
  const bool pulse = RepeatStep(c.exRepeat, held, change, *w.pressed, units);
  *w.held = held | (pulse ? static_cast<u32>(KPAD_BUTTON_RPT) : 0u);
}

// Sticks, triggers, levers and weights of the extension; the block is
// cleared on the first sample after a reset and when the device changes.
void Extension(Channel& c, const KPADUnifiedWpadStatus& s, KPADReading& r, const u16 calibration[3][4]) {
  const u8 dev = static_cast<u8>(s.u.core.dev);
  // Clearing on a device change stops values from one extension's layout being read as another's.
  if (c.firstAfterReset || dev != c.exDev) std::memset(&r.ex, 0, sizeof(r.ex));
  c.exDev = dev;
  KPadModule& m = M();
  bool cross;
  f32 inner, outer;
  {
    // Settings are copied under the settings lock so clamping runs without holding it.
    RMutexLock hold(m.settingsLock);
    cross = m.crossClamp;
    inner = m.stickInner;
    outer = m.stickOuter;
  }
  switch (dev) {
    case WPAD_DEV_FREESTYLE:
      if (s.fmt >= 3 && s.fmt <= 5) {
        // Raw stick bytes are centred on 128 before clamping.
        f32 x = static_cast<f32>(s.u.fsStickX) - 128.0f;
        f32 y = static_cast<f32>(s.u.fsStickY) - 128.0f;
        KPADiClampStick(&x, &y, inner, outer, cross);
        r.ex.nunchuk.stick[0] = x;
        r.ex.nunchuk.stick[1] = y;
      }
      break;
    case WPAD_DEV_CLASSIC:
      if (s.fmt >= 6 && s.fmt <= 8) {
        const WPADCLStatus& cl = s.ext.cl;
        KPADClassic& k = r.ex.classic;
        k.lstick[0] = cl.lstick[0];
        k.lstick[1] = cl.lstick[1];
        k.rstick[0] = cl.rstick[0];
        k.rstick[1] = cl.rstick[1];
        KPADiClampStick(&k.lstick[0], &k.lstick[1], kClassicStickInner, kClassicStickOuter, cross);
        KPADiClampStick(&k.rstick[0], &k.rstick[1], kClassicStickInner, kClassicStickOuter, cross);
        k.ltrigger = KPADiRatio(cl.ltrigger, kTriggerInner, kTriggerOuter);
        k.rtrigger = KPADiRatio(cl.rtrigger, kTriggerInner, kTriggerOuter);
      }
      break;
    case WPAD_DEV_GUITAR:
      if (s.fmt == 11) {
        const WPADCLStatus& cl = s.ext.cl;
        KPADGuitar& g = r.ex.guitar;
        g.stick[0] = cl.lstick[0];
        g.stick[1] = cl.lstick[1];
        KPADiClampStick(&g.stick[0], &g.stick[1], kClassicStickInner, kClassicStickOuter, cross);
        g.ratio[0] = KPADiRatio(cl.rtrigger, kTriggerInner, kTriggerOuter);  // whammy bar
        g.ratio[1] = KPADiRatio(cl.ltrigger, kTriggerInner, kTriggerOuter);  // touch bar
        g.ratio[2] = g.ratio[3] = 0.0f;
      }
      break;
    case WPAD_DEV_TRAIN:
      if (s.fmt == 10) {
        r.ex.train.brake = KPADiRatio(s.ext.tr.brake, kLeverInner, kLeverOuter);
        r.ex.train.power = KPADiRatio(s.ext.tr.power, kLeverInner, kLeverOuter);
      }
      break;
    case WPAD_DEV_BALANCE_CHECKER:
      // The first sample after a reset is skipped; once the zero is done, each sensor's zero is
      // subtracted and total sums the four results.
      if (s.fmt == 12 && !c.firstAfterReset) {
        const WPADBLStatus& bl = s.ext.bl;
        KPADBalance& b = r.ex.balance;
        const bool zeroed = c.wbcState == WBC_DONE;
        b.total = 0.0f;
        for (u32 i = 0; i < 4; ++i) {
          const f32 kg =
              KPADiBoardKg(bl.press[i], calibration[0][i], calibration[1][i], calibration[2][i]);
          b.weight[i] = zeroed ? kg - c.wbcZero[i] : kg;
          b.total += b.weight[i];
        }
        b.temperature = bl.temperature;
        b.battery = bl.battery;
        b.zeroed = zeroed ? 1 : 0;
        b.zeroTemperature = c.wbcTemperature;
      }
      break;
    default:
      break;
  }
}

// Data formats whose samples carry remote acceleration; others leave acceleration fields
// unchanged.
bool FormatHasAcc(u8 f) { return f == 1 || f == 2 || f == 4 || f == 5 || f == 7 || f == 8 || f == 11; }

void Acceleration(Channel& c, const KPADUnifiedWpadStatus& s, KPADReading& r, bool valid) {
  if (!FormatHasAcc(s.fmt)) return;
  const f32 rx = Clamp(s.u.core.accX * c.invGain[0], -kAccClamp, kAccClamp);
  const f32 ry = Clamp(s.u.core.accY * c.invGain[1], -kAccClamp, kAccClamp);
  const f32 rz = Clamp(s.u.core.accZ * c.invGain[2], -kAccClamp, kAccClamp);
  // Clamped g values are remapped to (-x, -z, y) before smoothing.
  const f32 a[3] = {-rx, -rz, ry};
  c.rawAcc[0] = a[0];
  c.rawAcc[1] = a[1];
  c.rawAcc[2] = a[2];
  const f32 prev[3] = {r.acc[0], r.acc[1], r.acc[2]};
  // Each axis is smoothed with the acc settings; accChange is how far the smoothed vector moved
  // this sample.
  for (u32 i = 0; i < 3; ++i) r.acc[i] = Smooth(r.acc[i], a[i], c.acc);
  r.accMagnitude = std::sqrt(r.acc[0] * r.acc[0] + r.acc[1] * r.acc[1] + r.acc[2] * r.acc[2]);
  const f32 d[3] = {r.acc[0] - prev[0], r.acc[1] - prev[1], r.acc[2] - prev[2]};
  r.accChange = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);

  // The horizon from the acceleration: strongest while the remote is still.
  const f32 L = std::sqrt(a[0] * a[0] + a[1] * a[1]);
  // Only samples with an xy magnitude in (0, 2] g count; m peaks at 1 g and falls to 0 at 0 and 2
  // g, so shaking adds little.
  if (L > 0.0f && L <= 2.0f) {
    const f32 m = L <= 1.0f ? L : 2.0f - L;
    const f32 w = kHorizonWeight * m * m;
    // Target is the unit perpendicular of the xy gravity vector: a = (0, -1) gives (1, 0), the
    // level horizon.
    const f32 target[2] = {-a[1] / L, a[0] / L};
    c.accHorizon[0] += (target[0] - c.accHorizon[0]) * w;
    c.accHorizon[1] += (target[1] - c.accHorizon[1]) * w;
    Normalise2(c.accHorizon);
    const f32 before[2] = {c.accHorizonSmooth[0], c.accHorizonSmooth[1]};
    c.accHorizonSmooth[0] += (c.accHorizon[0] - c.accHorizonSmooth[0]) * kHorizonFollow;
    c.accHorizonSmooth[1] += (c.accHorizon[1] - c.accHorizonSmooth[1]) * kHorizonFollow;
    Normalise2(c.accHorizonSmooth);
    const f32 dx = c.accHorizonSmooth[0] - before[0], dy = c.accHorizonSmooth[1] - before[1];
    const f32 dxh = c.accHorizon[0] - c.accHorizonSmooth[0], dyh = c.accHorizon[1] - c.accHorizonSmooth[1];
    (void)dx;
    (void)dy;
    // A large gap between the fast and slow horizon reloads steady; otherwise it counts down.
    if (dxh * dxh + dyh * dyh >= kSteadyThreshold * kSteadyThreshold) c.steady = kSteadyReload;
    else if (c.steady) --c.steady;
  }
  const f32 rr = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  if (rr > 0.0f && rr <= 2.0f) {
    const f32 m = rr <= 1.0f ? rr : 2.0f - rr;
    const f32 w = kHorizonWeight * m * m;
    // Target is already unit length, (|xy|, -z) over the full magnitude; at rest with a = (0, -1,
    // 0) it is (1, 0).
    const f32 target[2] = {std::sqrt(a[0] * a[0] + a[1] * a[1]) / rr, -a[2] / rr};
    r.verticalDir[0] += (target[0] - r.verticalDir[0]) * w;
    r.verticalDir[1] += (target[1] - r.verticalDir[1]) * w;
    Normalise2(r.verticalDir);
  }

  // Extension acceleration is taken only from valid samples of formats 4 or 5 from the freestyle
  // device, with the same axis remap and its own gains.
  if (valid && s.u.core.dev == WPAD_DEV_FREESTYLE && (s.fmt == 4 || s.fmt == 5)) {
    f32 e[3] = {Clamp(-s.u.fsAccX * c.exInvGain[0], -kExAccClamp, kExAccClamp),
                Clamp(-s.u.fsAccZ * c.exInvGain[2], -kExAccClamp, kExAccClamp),
                Clamp(s.u.fsAccY * c.exInvGain[1], -kExAccClamp, kExAccClamp)};
    // The fixed rotation is applied before smoothing.
    if (c.fsRotation) KPADRotateFSAcc(e);
    KPADNunchuk& n = r.ex.nunchuk;
    const f32 p[3] = {n.exAcc[0], n.exAcc[1], n.exAcc[2]};
    for (u32 i = 0; i < 3; ++i) n.exAcc[i] = Smooth(n.exAcc[i], e[i], c.acc);
    n.exAccMagnitude = std::sqrt(n.exAcc[0] * n.exAcc[0] + n.exAcc[1] * n.exAcc[1] + n.exAcc[2] * n.exAcc[2]);
    const f32 q[3] = {n.exAcc[0] - p[0], n.exAcc[1] - p[1], n.exAcc[2] - p[2]};
    n.exAccChange = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
  }
}

// Strict bounds: a point exactly on the margin is out.
bool InRegion(f32 x, f32 y) {
  return x > kRegionMargin - 1.0f && x < 1.0f - kRegionMargin && y > kRegionMargin - 0.75f &&
         y < 0.75f - kRegionMargin;
}


// On the first frame of a new pointer the output jumps to target and delta is 0; later frames go
// through Smooth.
void SmoothOut(f32* value, f32* delta, f32 target, const Param& p, bool first) {
  const f32 before = *value;
  *value = first ? target : Smooth(*value, target, p);
  *delta = first ? 0.0f : *value - before;
}

// The pointer, horizon and distance from the infrared points.
void Infrared(Channel& c, const KPADUnifiedWpadStatus& s, KPADReading& r, bool cameraOn) {
  // Format 11 carries camera points only while the camera is on.
  if (!(s.fmt == 2 || s.fmt == 5 || s.fmt == 8 || (s.fmt == 11 && cameraOn))) return;
  KPadModule& m = M();
  f32 distLo, distHi;
  KPADiGetDistRange(&distLo, &distHi);
  // Each sample recounts points; a size of 0 marks an empty slot.
  c.validCount = 0;
  for (u32 i = 0; i < 4; ++i) {
    IRObject& o = c.obj[i];
    const WPADIRPoint& p = s.u.core.ir[i];
    o.valid = false;
    if (p.size == 0) continue;
    f32 n[2];
    KPADiNormalizeDpd(p.x, p.y, n);
    o.x = n[0];
    o.y = n[1];
    if (!InRegion(o.x, o.y)) continue;
    // Exact coordinate matches against earlier valid points are dropped, so a doubled report
    // cannot form a pair of zero length.
    bool dup = false;
    for (u32 j = 0; j < i; ++j)
      if (c.obj[j].valid && c.obj[j].x == o.x && c.obj[j].y == o.y) dup = true;
    if (dup) continue;
    o.valid = true;
    ++c.validCount;
  }

  // Previous result: 2 for a pair, 1 or -1 for an estimate from one point, 0 for none.
  const s8 prev = r.pointerValid;
  s32 result = 0;
  f32 e0[2] = {}, e1[2] = {};
  // With the remote pointing too far up or down, result stays 0 and the pointer is reported
  // invalid.
  if (r.verticalDir[0] > kVerticalThreshold) {
    f32 best = 1e30f;
    if (c.validCount >= 2) {
      for (u32 i = 0; i < 4; ++i) {
        if (!c.obj[i].valid) continue;
        for (u32 j = i + 1; j < 4; ++j) {
          if (!c.obj[j].valid) continue;
          f32 v[2] = {c.obj[j].x - c.obj[i].x, c.obj[j].y - c.obj[i].y};
          const f32 sep = std::sqrt(v[0] * v[0] + v[1] * v[1]);
          if (sep <= 0.0f) continue;
          // Candidates outside [distLo, distHi) are skipped.
          const f32 dist = m.K / sep;
          if (dist < distLo || dist >= distHi) continue;
          f32 d[2] = {v[0] / sep, v[1] / sep};
          f32 score;
          bool flip;
          // While tracking a pair, candidates must agree with the last direction and distance:
          // agree 0.95 and error 0.02 score 0.5 + 0.5 = 1.0; lower wins.
          if (prev == 2 || prev == -2) {
            f32 agree = d[0] * c.pairDir[0] + d[1] * c.pairDir[1];
            flip = agree < 0.0f;
            agree = std::fabs(agree);
            const f32 err = c.lastDist > 0.0f ? std::fabs(dist - c.lastDist) / c.lastDist : 0.0f;
            if (agree <= kPairAcceptance || err > kDistTolerance) continue;
            score = (1.0f - agree) / (1.0f - kPairAcceptance) + err * kDistWeight;
          } else {
            // Without a tracked pair, only agreement with the accelerometer horizon counts.
            f32 agree = d[0] * c.accHorizon[0] + d[1] * c.accHorizon[1];
            flip = agree < 0.0f;
            agree = std::fabs(agree);
            if (agree <= kPairAcceptance) continue;
            score = 1.0f - agree;
          }
          // flip swaps the ends so that e0 to e1 points along the reference direction.
          if (score < best) {
            best = score;
            const IRObject& a = flip ? c.obj[j] : c.obj[i];
            const IRObject& b = flip ? c.obj[i] : c.obj[j];
            e0[0] = a.x;
            e0[1] = a.y;
            e1[0] = b.x;
            e1[1] = b.y;
            result = 2;
          }
        }
      }
    }
    // One point remains usable if a second end can be inferred.
    if (result == 0 && c.validCount == 1) {
      const IRObject* one = nullptr;
      for (const IRObject& o : c.obj)
        if (o.valid) {
          one = &o;
          break;
        }
      // Separation comes from the last steady pair when there is one, else from the last accepted
      // pair.
      const f32 sep = c.lastGoodSep > 0.0f ? c.lastGoodSep : c.pairSep;
      // After any result, the point must lie within 0.1 of an old end; the missing end is placed
      // along pairDir, and the result keeps prev's sign.
      if (prev != 0 && sep > 0.0f) {
        const f32 d0 = Length2(one->x - c.ends[0][0], one->y - c.ends[0][1]);
        const f32 d1 = Length2(one->x - c.ends[1][0], one->y - c.ends[1][1]);
        if (d0 <= kSingleCapture || d1 <= kSingleCapture) {
          const s32 sign = prev < 0 ? -1 : 1;
          if (d0 <= d1) {
            e0[0] = one->x;
            e0[1] = one->y;
            e1[0] = one->x + c.pairDir[0] * sep;
            e1[1] = one->y + c.pairDir[1] * sep;
          } else {
            e1[0] = one->x;
            e1[1] = one->y;
            e0[0] = one->x - c.pairDir[0] * sep;
            e0[1] = one->y - c.pairDir[1] * sep;
          }
          result = sign;
        }
      } else if (prev == 0 && sep > 0.0f) {
        // With no previous result, the second end goes along the accelerometer horizon, on the
        // other side if that end would leave the region; result is -1.
        e0[0] = one->x;
        e0[1] = one->y;
        e1[0] = one->x + c.accHorizon[0] * sep;
        e1[1] = one->y + c.accHorizon[1] * sep;
        if (!InRegion(e1[0], e1[1])) {
          e1[0] = one->x;
          e1[1] = one->y;
          e0[0] = one->x - c.accHorizon[0] * sep;
          e0[1] = one->y - c.accHorizon[1] * sep;
        }
        result = -1;
      }
    }
  }

  // A zero-length pair is dropped; unless steady is nonzero, so is a direction whose signed cosine
  // with the accelerometer horizon is 0.9 or less.
  if (result != 0) {
    f32 v[2] = {e1[0] - e0[0], e1[1] - e0[1]};
    const f32 sep = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (sep <= 0.0f) {
      result = 0;
    } else {
      const f32 d[2] = {v[0] / sep, v[1] / sep};
      if (c.steady == 0 && d[0] * c.accHorizon[0] + d[1] * c.accHorizon[1] <= kPairAcceptance) {
        result = 0;
      } else {
        c.ends[0][0] = e0[0];
        c.ends[0][1] = e0[1];
        c.ends[1][0] = e1[0];
        c.ends[1][1] = e1[1];
        c.pairDir[0] = d[0];
        c.pairDir[1] = d[1];
        c.pairSep = sep;
        // Only pair results build pairCount; any single-point result clears it.
        if (result == 2) {
          if (c.pairCount < 200) ++c.pairCount;
          if (c.pairCount >= 2) c.lastGoodSep = sep;
        } else {
          c.pairCount = 0;
        }
        const f32 dist = m.K / sep;
        c.lastDist = dist;
        // A pointer that was lost jumps straight to the new values instead of gliding from stale
        // ones.
        const bool first = prev == 0;
        f32 h[2];
        RotateHorizon(c.horizonRot, d, h);
        const f32 oldH[2] = {r.horizon[0], r.horizon[1]};
        SmoothOut(&r.horizon[0], &r.horizonDelta[0], h[0], c.hori, first);
        SmoothOut(&r.horizon[1], &r.horizonDelta[1], h[1], c.hori, first);
        (void)oldH;
        r.horizonSpeed = Length2(r.horizonDelta[0], r.horizonDelta[1]);
        SmoothOut(&r.dist, &r.distDelta, dist, c.dist, first);
        r.distSpeed = std::fabs(r.distDelta);
        // The midpoint seen without the remote's roll.
        const f32 mid[2] = {(e0[0] + e1[0]) * 0.5f, (e0[1] + e1[1]) * 0.5f};
        // Rotating the midpoint by -d removes roll. With d = (1, 0), midpoint (0.1, 0), centre 0
        // and default scale ≈ 1.667, pos x becomes about -0.167.
        const f32 unrolled[2] = {d[0] * mid[0] + d[1] * mid[1], -d[1] * mid[0] + d[0] * mid[1]};
        const f32 t0[2] = {(c.centre[0] - unrolled[0]) * c.scale, (c.centre[1] - unrolled[1]) * c.scale};
        f32 t[2];
        RotatePointer(c.pointerRot, t0, t);
        SmoothOut(&r.pos[0], &r.posDelta[0], t[0], c.pos, first);
        SmoothOut(&r.pos[1], &r.posDelta[1], t[1], c.pos, first);
        r.posSpeed = Length2(r.posDelta[0], r.posDelta[1]);
      }
    }
  }
  // On result 0 only this changes; pos, horizon and dist keep their last values.
  r.pointerValid = static_cast<s8>(result);
}

}  // namespace

// --- helpers -------------------------------------------------------------------

void KPADiNormalizeDpd(f32 x, f32 y, f32 out[2]) {
  // Raw x near 0..1023 maps to about -0.999..0.999 and y near 0..767 to about -0.749..0.749.
  out[0] = x / 512.0f - 0.99902344f;
  out[1] = y / 512.0f - 0.74902344f;
}

// Radial mode rescales length from [inner, outer] to [0, 1]: inner 15, outer 71 and length 43 give
// length 0.5. Cross mode rescales each axis alone, then caps the length at 1.
void KPADiClampStick(f32* x, f32* y, f32 inner, f32 outer, bool cross) {
  // Keeps the divisor positive when the limits are equal or reversed.
  if (outer <= inner) outer = inner + 1.0f;
  if (!cross) {
    const f32 l = std::sqrt(*x * *x + *y * *y);
    if (l < inner) {
      *x = *y = 0.0f;
    } else if (l >= outer) {
      *x /= l;
      *y /= l;
    } else {
      const f32 k = (l - inner) / (outer - inner) / l;
      *x *= k;
      *y *= k;
    }
    return;
  }
  for (f32* v : {x, y}) {
    const f32 a = std::fabs(*v);
    const f32 r = a <= inner ? 0.0f : a >= outer ? 1.0f : (a - inner) / (outer - inner);
    *v = *v < 0.0f ? -r : r;
  }
  const f32 l = std::sqrt(*x * *x + *y * *y);
  if (l > 1.0f) {
    *x /= l;
    *y /= l;
  }
}

// Linear between the limits: 105 with limits 30 and 180 gives 0.5.
f32 KPADiRatio(f32 value, f32 inner, f32 outer) {
  if (value <= inner) return 0.0f;
  if (value >= outer || outer <= inner) return 1.0f;
  return (value - inner) / (outer - inner);
}

// Piecewise linear through (at0, 0), (at17, 17) and (at34, 34): with 1000, 2000, 3000, raw 2500
// gives 25.5 kg. A bad upper point falls back to extending the lower segment, a bad lower point
// gives 0.
f32 KPADiBoardKg(u16 raw, u16 at0, u16 at17, u16 at34) {
  const f32 v = raw;
  if (at17 <= at0) return 0.0f;
  if (raw < at17 || at34 <= at17) return 17.0f * (v - at0) / static_cast<f32>(at17 - at0);
  return 17.0f + 17.0f * (v - at17) / static_cast<f32>(at34 - at17);
}

void KPADiGetDistRange(f32* min, f32* max) {
  KPadModule& m = M();
  RMutexLock hold(m.settingsLock);
  *min = m.distMin;
  *max = m.distMax;
}

// --- slot layer ------------------------------------------------------------------

s32 WPADGetType(s32 chan, u32* type) {
  // A disconnected slot reports WPAD_DEV_NOT_FOUND and -1.
  KPAD_CHAN(chan, -1);
  RWiiMote* s = Slot(chan);
  if (!s->IsConnected()) {
    if (type) *type = WPAD_DEV_NOT_FOUND;
    return -1;
  }
  if (type) *type = static_cast<u8>(s->GetDeviceType());
  return 0;
}

u8 WPADGetLibraryState() { return M().state.load(); }

u8 WPADGetFormat(s32 chan) {
  KPAD_CHAN(chan, 0);
  return Slot(chan)->GetDataFormat();
}

s32 WPADSetFormat(s32 chan, u8 format) {
  KPAD_CHAN(chan, -1);
  RWiiMote* s = Slot(chan);
  if (!s->IsConnected()) return -1;
  s->SetDataFormat(format);
  return 0;
}

void WPADReadRecord(s32 chan, WPADFSStatus* out) {
  KPAD_CHAN(chan);
  if (!out) return;
  // The remote's own part with any extension; the Nunchuk's with it.
  RWiiMote::Snapshot snap;
  Slot(chan)->TakeSnapshot(&snap, out);
}

// Only command 1 turns rumble on; any other value turns it off.
void WPADSetMotor(s32 chan, u32 command) {
  KPAD_CHAN(chan);
  RWiiMote* s = Slot(chan);
  if (s->IsConnected()) s->SetRumble(command == 1);
}

// Each setter returns what the slot gives back from replacing its handler; KPADInitEx keeps these
// to restore later.
WPADChannelCallback WPADSetDataHandler(s32 chan, WPADChannelCallback cb) {
  KPAD_CHAN(chan, nullptr);
  return Slot(chan)->SetDataCallback(cb);
}
WPADResultCallback WPADSetExtensionHandler(s32 chan, WPADResultCallback cb) {
  KPAD_CHAN(chan, nullptr);
  return Slot(chan)->SetExtensionCallback(cb);
}
WPADResultCallback WPADSetConnectHandler(s32 chan, WPADResultCallback cb) {
  KPAD_CHAN(chan, nullptr);
  return Slot(chan)->SetConnectCallback(cb);
}

s32 WPADSetDpd(s32 chan, u32 command, WPADResultCallback cb) {
  KPAD_CHAN(chan, -1);
  RWiiMote* s = Slot(chan);
  if (!s->IsConnected()) return -1;
  s->SetIRCallback(cb);
  // The completion callback is set before the switch; any nonzero command turns the camera on.
  s->ControlDpd(command != 0);
  return 0;
}

// The command argument is ignored; only the handler is replaced.
s32 WPADSetDpdHandler(s32 chan, u32, WPADResultCallback cb) {
  KPAD_CHAN(chan, -1);
  RWiiMote* s = Slot(chan);
  if (!s->IsConnected()) return -1;
  s->SetIRCallback(cb);
  return 0;
}

bool WPADIsDpdOn(s32 chan) {
  KPAD_CHAN(chan, false);
  return Slot(chan)->IsIROn();
}

u8 WPADGetDpdMode(s32 chan) {
  KPAD_CHAN(chan, 0);
  return Slot(chan)->GetIRMode();
}

// The level is read from slot 0 for every channel.
u8 WPADGetDpdSensitivityLevel() { return RWiiMote::Get(0)->GetIRSensitivity(); }
// Always 1, so aiming mode sets centre y to -0.2.
u8 WPADGetBarPosition() { return 1; }

void WPADGetAccOneG(s32 chan, u32 kind, s16 out[3]) {
  KPAD_CHAN(chan);
  RWiiMote* s = Slot(chan);
  if (s->IsConnected()) s->GetAccOneG(kind, out);
}

void WPADSetReady() { M().state.store(3); }

void OSFatal(const char* message) {
  LogError(LOG_ENGINE, "OSFatal: %s", message ? message : "(no message)");
  std::exit(EXIT_FAILURE);
}

// src is copied into locals first, so src and dst may be the same array, as in KPADRotateFSAcc.
void MTXMultVec(const f32 m[3][4], const f32 src[3], f32 dst[3]) {
  if (!m || !src || !dst) {
    ReportAssert(__FILE__, __LINE__, __func__, "m != 0 && src != 0 && dst != 0", "MTXMultVec with a null argument");
    return;
  }
  const f32 x = src[0], y = src[1], z = src[2];
  for (u32 i = 0; i < 3; ++i) dst[i] = m[i][0] * x + m[i][1] * y + m[i][2] * z + m[i][3];
}

// --- KPAD --------------------------------------------------------------------

void KPADInitEx(KPADUnifiedWpadStatus* buffer, u32 count) {
  // A second call returns at once; the channel setup below only runs once until shutdown.
  KPadModule& m = M();
  if (m.initialised.load()) return;
  // The buffer is split evenly over the four channels: a count of 10 becomes 8, giving 2 extra
  // slots each.
  if (count % 4 != 0) {
    ReportAssert(__FILE__, __LINE__, __func__, "( length % 4 ) == 0", nullptr);
    count -= count % 4;
  }
  m.state.store(3);
  // The distance upper bound becomes this level plus one.
  const f32 level = static_cast<f32>(RWiiMote::Get(0)->GetIRSensitivity());
  {
    RMutexLock hold(m.settingsLock);  // a leaf lock: nothing is called under it
    m.distMax = level + 1.0f;
  }
  for (s32 c = 0; c < WPAD_MAX_CONTROLLERS; ++c) {
    Channel& ch = m.ch[c];
    // Slot handlers are swapped before taking the channel lock, and the previous ones are stored
    // so shutdown can restore them.
    WPADChannelCallback savedData = WPADSetDataHandler(c, KPADiSamplingCallback);
    WPADResultCallback savedConnect = WPADSetConnectHandler(c, KPADiConnectCallback);
    RMutexLock hold(ch.lock);
    ch.savedData = savedData;
    ch.savedConnect = savedConnect;
    ch.pointerRot[0] = 0.0f;
    ch.pointerRot[1] = -1.0f;
    ch.horizonRot[0] = 1.0f;
    ch.horizonRot[1] = 0.0f;
    ch.centre[0] = ch.centre[1] = 0.0f;
    RecomputeScale(ch);
    ch.currentDev = WPAD_DEV_NOT_FOUND;
    ch.last = {};
    ch.last.deviceType = WPAD_DEV_NOT_FOUND;
    ch.pos = ch.hori = ch.dist = ch.acc = Param();
    ch.repeat = ch.exRepeat = Repeat();
    ch.aiming = false;
    ch.aimingChanged = true;
    ch.userConnect = nullptr;
    ch.userSample = nullptr;
    ch.dpdHandler = nullptr;
    ch.dpdWanted = ch.dpdOn = ch.dpdBusy = false;
    ch.dpdCommandSent = 0;
    ch.dpdTold = -1;
    ch.extra = buffer && count ? buffer + c * (count / 4) : nullptr;
    ch.extraCount = buffer ? count / 4 : 0;
    ch.write = 0;
    ch.unread = 0;
    ch.exDev = WPAD_DEV_NOT_FOUND;
    // Only channel 3 starts waiting for a board zero.
    ch.wbcState = c == kBoardChannel ? WBC_PENDING : WBC_IDLE;
    ch.wbcCount = 0;
    // Also clears unread, so stale ring contents are never read.
    MarkNoData(ch);
  }
  // Recomputes distance limits from the bar width and flags every channel to reset on its next
  // read.
  KPADReset();
  {
    RMutexLock hold(m.settingsLock);
    // Builds a rotation about the first axis by 24 degrees into fsRot.
    const f32 a = kNunchukRotationDeg * 3.14159265f / 180.0f;
    const f32 rot[3][4] = {{1, 0, 0, 0}, {0, std::cos(a), -std::sin(a), 0}, {0, std::sin(a), std::cos(a), 0}};
    std::memcpy(m.fsRot, rot, sizeof(rot));
  }
  // Stored last so reads see the full setup.
  m.initialised.store(true);
}

void KPADInit() { KPADInitEx(nullptr, 0); }

bool KPADIsInitialized() { return M().initialised.load(); }

void KPADShutdown() {
  KPadModule& m = M();
  if (!m.initialised.load()) return;
  // Handlers are restored after the channel lock is released, so slot calls never run under it.
  for (s32 c = 0; c < WPAD_MAX_CONTROLLERS; ++c) {
    Channel& ch = m.ch[c];
    WPADChannelCallback d;
    WPADResultCallback k;
    {
      RMutexLock hold(ch.lock);
      d = ch.savedData;
      k = ch.savedConnect;
      ch.userConnect = nullptr;
      ch.userSample = nullptr;
      ch.dpdHandler = nullptr;
      ch.extra = nullptr;
      ch.extraCount = 0;
      ch.write = ch.unread = 0;
      ch.fsRotation = false;
      ch.buttonProcMode = 0;
    }
    WPADSetDataHandler(c, d);
    WPADSetConnectHandler(c, k);
  }
  {
    // Settings return to the module's starting values.
    RMutexLock hold(m.settingsLock);
    m.crossClamp = false;
    m.stickInner = 15.0f;
    m.stickOuter = 71.0f;
    m.barWidth = 0.2f;
    m.K = m.distMin = 0.2f * 2.6050894f;
    m.distMax = 3.0f;
  }
  m.state.store(0);
  m.initialised.store(false);
}

// The reset itself is deferred: each channel resets on its next read.
void KPADReset() {
  KPadModule& m = M();
  {
    RMutexLock hold(m.settingsLock);
    m.K = m.barWidth * 2.6050894f;
    m.distMin = m.K;
  }
  // Rumble is stopped only on connected slots and only when the module is ready.
  if (m.state.load() == 3)
    for (s32 c = 0; c < WPAD_MAX_CONTROLLERS; ++c)
      if (Slot(c)->IsConnected()) WPADSetMotor(c, 0);
  for (Channel& ch : m.ch) {
    RMutexLock hold(ch.lock);
    ch.resetPending = true;
  }
}

namespace {

// One sample of the Balance Board's zero measurement (channel 3): the
// first after a connection starts it through the calibration callbacks.
void BoardZeroStep(Channel& c, const WPADBLStatus& bl, const u16 calibration[3][4]) {
  // The first sample while pending starts the zero by calling both callbacks directly with result
  // 0, which takes it to settling and records the temperature.
  bool start;
  {
    RMutexLock hold(c.lock);
    start = c.wbcState == WBC_PENDING;
  }
  // The lock is released first because both callbacks take it themselves.
  if (start) {
    KPADiControlWbcCallback(kBoardChannel, 0);
    KPADiUpdateTempWbcCallback(kBoardChannel, 0);
  }
  RMutexLock hold(c.lock);
  // 50 samples are dropped to settle, then the sums are cleared.
  if (c.wbcState == WBC_SETTLING) {
    if (++c.wbcCount >= kBoardSettle) {
      c.wbcState = WBC_MEASURING;
      c.wbcCount = 0;
      for (f32& v : c.wbcSum) v = 0.0f;
    }
  } else if (c.wbcState == WBC_MEASURING) {
    for (u32 i = 0; i < 4; ++i)
      c.wbcSum[i] += KPADiBoardKg(bl.press[i], calibration[0][i], calibration[1][i], calibration[2][i]);
    // After 400 samples the zero is each sensor's mean.
    if (++c.wbcCount >= kBoardAverage) {
      for (u32 i = 0; i < 4; ++i) c.wbcZero[i] = c.wbcSum[i] / static_cast<f32>(kBoardAverage);
      c.wbcState = WBC_DONE;
    }
  }
}

bool BoardChannel(s32 chan, const char* func) {
  if (chan == kBoardChannel) return true;
  ReportAssert(__FILE__, __LINE__, func, "chan == WPAD_CHAN3", "the Balance Board is calibrated on channel 3 only");
  return false;
}

}  // namespace

// Restarts counting and sums; any nonzero result leaves the zero idle.
void KPADiControlWbcCallback(s32 chan, s32 result) {
  if (!BoardChannel(chan, __func__)) return;
  Channel& c = M().ch[chan];
  RMutexLock hold(c.lock);
  c.wbcCount = 0;
  for (f32& v : c.wbcSum) v = 0.0f;
  c.wbcState = result == 0 ? WBC_SETTLING : WBC_IDLE;
}

void KPADiUpdateTempWbcCallback(s32 chan, s32 result) {
  if (!BoardChannel(chan, __func__)) return;
  Channel& c = M().ch[chan];
  RMutexLock hold(c.lock);
  if (result == 0) c.wbcTemperature = c.lastTemperature;
}

// Snapshots the slot before taking the lock and stores the sample. It then reconciles the camera
// command and data format with what the channel wants, and calls the user's sample handler last,
// outside the lock.
void KPADiSamplingCallback(s32 chan) {
  KPAD_CHAN(chan);
  Channel& c = M().ch[chan];
  KPADUnifiedWpadStatus sample = {};
  RWiiMote::Snapshot snap;
  Slot(chan)->TakeSnapshot(&snap, &sample.u, &sample.ext);
  const bool connected = snap.connected;
  sample.fmt = snap.format;
  const u8 dev = static_cast<u8>(snap.dev);
  const bool cameraOn = snap.irOn;
  KPADSampleCallback user;
  u32 tableCommand = 0, tableFormat = 0;
  bool haveTable = true;
  bool dpdWanted;
  u32 commandSent;
  bool busy;
  {
    RMutexLock hold(c.lock);
    commandSent = c.dpdCommandSent;
    busy = c.dpdBusy;
    if (connected) {
      // Only connected samples enter the ring; once it is full the oldest entry is overwritten.
      c.Sample(c.write) = sample;
      c.write = (c.write + 1) % c.RingSize();
      if (c.unread < c.RingSize()) ++c.unread;
    }
    // Aiming changes take effect here on the next sample, not when requested.
    if (c.aimingChanged) {
      const f32 a = c.aiming ? (WPADGetBarPosition() == 1 ? 0.2f : -0.2f) : 0.0f;
      c.centre[0] = 0.0f;
      c.centre[1] = -a;
      RecomputeScale(c);
      c.aimingChanged = false;
    }
    dpdWanted = c.dpdWanted;
    user = c.userSample;
    // Saves the board's latest temperature for the zero step.
    if (connected && dev == WPAD_DEV_BALANCE_CHECKER) c.lastTemperature = sample.ext.bl.temperature;
  }
  // The user's handler still runs for disconnected samples.
  if (!connected) {
    if (user) user(chan);
    return;
  }
  u32 index;
  // Each listed device selects a row pair in the table below; unlisted devices set haveTable
  // false, so no command or format change is issued.
  switch (dev) {
    case 0: index = 0; break;
    case 1: index = 2; break;
    case 2: index = 4; break;
    case 3: index = 8; break;
    case 16: index = 10; break;
    case 17: index = 6; break;
    case 251: case 252: case 255: index = 0; break;
    default: haveTable = false; index = 0; break;
  }
  if (haveTable) {
    static const u8 kTable[12][2] = {{0, 1}, {3, 2}, {0, 4}, {1, 5}, {0, 7}, {1, 8},
                                     {0, 11}, {1, 11}, {0, 12}, {0, 12}, {0, 10}, {0, 10}};
    // Each device has two rows, the second used when the camera is wanted; each row holds a
    // command and a data format.
    index += dpdWanted ? 1 : 0;
    tableCommand = kTable[index][0];
    tableFormat = kTable[index][1];
    // With the camera off, the command in effect counts as 0.
    const u32 sent = cameraOn ? commandSent : 0;
    // When the command already matches, only the data format is corrected.
    if (sent == tableCommand) {
      if (sample.fmt != tableFormat) WPADSetFormat(chan, static_cast<u8>(tableFormat));
    } else {
      KPADDpdCallback tell = nullptr;
      {
        RMutexLock hold(c.lock);
        // The handler is told 0 once, not on every mismatched sample.
        if (c.dpdTold != 0) {
          c.dpdTold = 0;
          tell = c.dpdHandler;
        }
        // busy was read earlier in this call; a command already in flight is not repeated.
        if (!busy) c.dpdBusy = true;
      }
      if (tell) tell(chan, 0);
      if (!busy) {
        // Plain static function so it can be passed as the completion callback; it takes the
        // channel lock itself, records the camera state and tells the handler 1 once on success.
        struct Done {
          static void Call(s32 ch, s32 result) {
            Channel& cc = M().ch[ch];
            KPADDpdCallback t = nullptr;
            const bool on = Slot(ch)->IsIROn();
            {
              RMutexLock hold(cc.lock);
              if (result == 0 && cc.dpdTold != 1) {
                cc.dpdTold = 1;
                t = cc.dpdHandler;
              }
              cc.dpdOn = on;
              cc.dpdBusy = false;
            }
            if (t) t(ch, 1);
          }
        };
        // Issued without the channel lock; the command is only recorded when the call returns 0.
        const s32 r = WPADSetDpd(chan, tableCommand, &Done::Call);
        RMutexLock hold(c.lock);
        if (r == 0) c.dpdCommandSent = tableCommand;
        c.dpdBusy = false;
      }
    }
  }
  // The zero step only uses error-free samples of format 12 on channel 3.
  if (dev == WPAD_DEV_BALANCE_CHECKER && chan == kBoardChannel && sample.u.core.err == 0 && sample.fmt == 12)
    BoardZeroStep(c, sample.ext.bl, snap.boardCalibration);
  if (user) user(chan);
}

void KPADiConnectCallback(s32 chan, s32 reason) {
  KPAD_CHAN(chan);
  Channel& c = M().ch[chan];
  // Reason 0 reinstalls the sampling handler and clears camera bookkeeping; any other reason marks
  // the ring empty.
  if (reason == 0) WPADSetDataHandler(chan, KPADiSamplingCallback);
  KPADConnectCallback user;
  {
    RMutexLock hold(c.lock);
    if (reason == 0) {
      c.dpdOn = c.dpdBusy = false;
      c.dpdCommandSent = 0;
      c.dpdTold = -1;
    } else {
      MarkNoData(c);
    }
    // A board measures its zero afresh after every connection.
    if (chan == kBoardChannel) c.wbcState = reason == 0 ? WBC_PENDING : WBC_IDLE;
    c.resetPending = true;
    user = c.userConnect;
  }
  // Called outside the lock, like the sample handler.
  if (user) user(chan, reason);
}

// Errors, in order: bad channel, not initialised, not ready, read already running, disconnected,
// no data. Otherwise it processes up to count unread samples, oldest first, and writes the newest
// to out[0]. fill lets ReadEx write a reading even on the no-data paths.
s32 KPADiRead(s32 chan, KPADReading* out, u32 count, s32* error, bool fill) {
  if (!ChanOk(chan, __func__)) {
    if (error) *error = KPAD_READ_ERR_NO_CONTROLLER;
    return 0;
  }
  KPadModule& m = M();
  auto fail = [&](s32 e) {
    if (error) *error = e;
    return 0;
  };
  if (!m.initialised.load()) return fail(KPAD_READ_ERR_INIT);
  if (m.state.load() != 3) return fail(KPAD_READ_ERR_SETUP);
  Channel& c = m.ch[chan];
  bool expected = false;
  // A concurrent read on the same channel fails at once instead of waiting.
  if (!c.busy.compare_exchange_strong(expected, true)) return fail(KPAD_READ_ERR_LOCKED);
  struct Release {
    std::atomic<bool>& b;
    ~Release() { b.store(false); }
  } release{c.busy};

  // Slot calls first: the channel lock is never held across them here.
  RWiiMote::Snapshot snap;
  // The snapshot is taken before locking so no slot call runs under the channel lock.
  Slot(chan)->TakeSnapshot(&snap, nullptr);
  const bool connected = snap.connected;
  const s16* g = snap.accOneG;
  const s16* eg = snap.fsOneG;
  const bool cameraOn = connected && snap.irOn;

  RMutexLock hold(c.lock);
  if (!connected) {
    ResetChannel(c);
    c.last.deviceType = WPAD_DEV_NOT_FOUND;
    if (fill && out && count) {
      out[0] = c.last;
      out[0].deviceType = WPAD_DEV_NOT_FOUND;
      out[0].error = -1;
      out[0].dataFormat = 0;
    }
    return fail(KPAD_READ_ERR_NO_CONTROLLER);
  }
  // The carried reading is copied out only when fill is set.
  if (c.unread == 0 || !out || count == 0) {
    if (fill && out && count) out[0] = c.last;
    return fail(KPAD_READ_ERR_NO_DATA);
  }
  bool wasReset = false;
  if (c.resetPending) {
    ResetChannel(c);
    wasReset = true;
  }
  // One-g readings of zero keep the default gains.
  for (u32 i = 0; i < 3; ++i) {
    c.invGain[i] = g[i] ? 1.0f / g[i] : 0.01f;
    c.exInvGain[i] = eg[i] ? 1.0f / eg[i] : 0.005f;
  }
  const u32 n = count < c.unread ? count : c.unread;
  const u32 size = c.RingSize();
  // Oldest first into readings n-1 .. 0.
  KPADReading r = c.last;
  // Example: size 16, write 5 and n 3 read slots 2, 3 and 4; slot 4 is newest and lands in out[0].
  const u32 newestIndex = (c.write + size - 1) % size;
  for (u32 k = 0; k < n; ++k) {
    const u32 idx = (c.write + size - n + k) % size;
    KPADUnifiedWpadStatus s = c.Sample(idx);
    const u8 dev = static_cast<u8>(s.u.core.dev);
    s8 err = s.u.core.err;
    // The first error-free sample from a new device is marked -7: its acceleration and camera data
    // are still used, but extension data and buttons are not.
    if (err == 0 && dev != c.currentDev) {
      err = -7;
      c.currentDev = dev;
    }
    const bool nunchuk = dev == WPAD_DEV_FREESTYLE;
    // In mode 0 only the newest sample handles buttons, with units n, so the repeat timer still
    // advances by the number of samples read.
    if (c.buttonProcMode == 1) Buttons(c, s.u.core.buttons, 1, r, nunchuk);
    else if (idx == newestIndex) Buttons(c, s.u.core.buttons, n, r, nunchuk);
    if (err == 0) {
      Extension(c, s, r, snap.boardCalibration);
      if (c.buttonProcMode == 1) ExButtons(c, s, 1, r);
      else if (idx == newestIndex) ExButtons(c, s, n, r);
      Acceleration(c, s, r, true);
      Infrared(c, s, r, cameraOn);
    } else if (err == -7) {
      // Extension acceleration is skipped because valid is false.
      Acceleration(c, s, r, false);
      Infrared(c, s, r, cameraOn);
    } else if (!fill) {
      // Other errors drop the pointer only for KPADRead; KPADReadEx keeps the last value.
      r.pointerValid = 0;
    }
    r.deviceType = dev;
    r.error = err;
    r.dataFormat = s.fmt;
    if (c.buttonProcMode == 1) c.last.held = r.held;
    out[n - 1 - k] = r;
    // last is updated after each sample, so the next one smooths from it.
    c.firstAfterReset = false;
    c.last = r;
  }
  // Every reading gets the newest button words; extension words are copied only to readings of the
  // same device.
  if (c.buttonProcMode == 0) {
    // Buttons once for the whole read: every reading shows the newest.
    ExButtonWords from;
    const bool ex = ExButtonsOf(r, r.deviceType, &from);
    for (u32 k = 0; k < n; ++k) {
      out[k].held = r.held;
      out[k].pressed = r.pressed;
      out[k].released = r.released;
      ExButtonWords to;
      if (ex && out[k].deviceType == r.deviceType && ExButtonsOf(out[k], r.deviceType, &to)) {
        *to.held = *from.held;
        *to.pressed = *from.pressed;
        *to.released = *from.released;
      }
    }
  }
  // After a reset, the newest reading carries error -4.
  if (wasReset) out[0].error = -4;
  // All unread samples count as consumed, including any beyond count.
  c.unread = 0;
  if (error) *error = wasReset ? KPAD_READ_ERR_LOCKED : KPAD_READ_ERR_NONE;
  return static_cast<s32>(n);
}

s32 KPADRead(s32 chan, KPADReading* out, u32 count) { return KPADiRead(chan, out, count, nullptr, false); }

s32 KPADReadEx(s32 chan, KPADReading* out, u32 count, s32* error) {
  return KPADiRead(chan, out, count, error, true);
}

// Copies newest first without consuming anything; when the module is not ready each copy is marked
// -4.
void KPADGetUnifiedWpadStatus(s32 chan, KPADUnifiedWpadStatus* out, u32 count) {
  KPAD_CHAN(chan);
  if (!out) return;
  Channel& c = M().ch[chan];
  RMutexLock hold(c.lock);
  const u32 size = c.RingSize();
  if (count > size) count = size;
  const bool ready = M().state.load() == 3;
  for (u32 k = 0; k < count; ++k) {
    out[k] = c.Sample((c.write + size - 1 - k) % size);
    if (!ready) out[k].u.core.err = -4;
  }
}

// Seconds become sample counts: a delay of 0.5 and a pulse of 0.1 give 100 and 20. A pulse of 0
// turns repeat off for both button words.
void KPADSetBtnRepeat(s32 chan, f32 delay, f32 pulse) {
  KPAD_CHAN(chan);
  Channel& c = M().ch[chan];
  RMutexLock hold(c.lock);
  if (pulse == 0.0f) {
    c.repeat.delay = c.exRepeat.delay = kNoRepeatDelay;
    c.repeat.pulse = c.exRepeat.pulse = 0;
  } else {
    c.repeat.delay = c.exRepeat.delay = static_cast<u16>(std::lround(delay * 200.0f));
    c.repeat.pulse = c.exRepeat.pulse = static_cast<u16>(std::lround(pulse * 200.0f));
  }
  c.repeat.time = c.exRepeat.time = 0;
  c.repeat.next = c.repeat.delay;
  c.exRepeat.next = c.exRepeat.delay;
}

// Generates the setter and getter pairs for radius, sensitivity and play mode of one Param field.
#define KPAD_PARAM_FUNCS(Name, field)                                            \
  void KPADSet##Name##Param(s32 chan, f32 radius, f32 sensitivity) {             \
    KPAD_CHAN(chan);                                                             \
    Channel& c = M().ch[chan];                                                   \
    RMutexLock hold(c.lock);                                                     \
    c.field.radius = radius;                                                     \
    c.field.sensitivity = sensitivity;                                           \
  }                                                                              \
  void KPADGet##Name##Param(s32 chan, f32* radius, f32* sensitivity) {           \
    KPAD_CHAN(chan);                                                             \
    Channel& c = M().ch[chan];                                                   \
    RMutexLock hold(c.lock);                                                     \
    if (radius) *radius = c.field.radius;                                        \
    if (sensitivity) *sensitivity = c.field.sensitivity;                         \
  }                                                                              \
  void KPADSet##Name##PlayMode(s32 chan, u32 mode) {                             \
    KPAD_CHAN(chan);                                                             \
    Channel& c = M().ch[chan];                                                   \
    RMutexLock hold(c.lock);                                                     \
    c.field.mode = mode;                                                         \
  }                                                                              \
  u32 KPADGet##Name##PlayMode(s32 chan) {                                        \
    KPAD_CHAN(chan, 0);                                                          \
    Channel& c = M().ch[chan];                                                   \
    RMutexLock hold(c.lock);                                                     \
    return c.field.mode;                                                         \
  }

KPAD_PARAM_FUNCS(Pos, pos)
KPAD_PARAM_FUNCS(Hori, hori)
KPAD_PARAM_FUNCS(Dist, dist)
KPAD_PARAM_FUNCS(Acc, acc)

void KPADSetButtonProcMode(s32 chan, u8 mode) {
  KPAD_CHAN(chan);
  Channel& c = M().ch[chan];
  RMutexLock hold(c.lock);
  // Any nonzero mode becomes 1.
  c.buttonProcMode = mode ? 1 : 0;
}

u8 KPADGetButtonProcMode(s32 chan) {
  KPAD_CHAN(chan, 0);
  Channel& c = M().ch[chan];
  RMutexLock hold(c.lock);
  return c.buttonProcMode;
}

// Only flags the change; the next sampling callback moves the centre.
void KPADEnableAimingMode(s32 chan) {
  KPAD_CHAN(chan);
  Channel& c = M().ch[chan];
  RMutexLock hold(c.lock);
  c.aiming = true;
  c.aimingChanged = true;
}

void KPADDisableAimingMode(s32 chan) {
  KPAD_CHAN(chan);
  Channel& c = M().ch[chan];
  RMutexLock hold(c.lock);
  c.aiming = false;
  c.aimingChanged = true;
}

// Unlike aiming, this moves the centre and rescales at once.
void KPADSetPointerOffset(s32 chan, f32 y) {
  KPAD_CHAN(chan);
  Channel& c = M().ch[chan];
  RMutexLock hold(c.lock);
  c.centre[0] = 0.0f;
  c.centre[1] = -y;
  RecomputeScale(c);
}

// Returns the point count unless exactly two points are valid, and -1 when the raw xy acceleration
// is 0.5 g or less. Otherwise the pointer rotation follows gravity, the horizon rotation follows
// the pair, and the two points are ordered by x, then y.
s32 KPADCalibrateDPD(s32 chan) {
  KPAD_CHAN(chan, -1);
  Channel& c = M().ch[chan];
  RMutexLock hold(c.lock);
  if (c.validCount != 2) return static_cast<s32>(c.validCount);
  f32 h[2] = {c.rawAcc[0], c.rawAcc[1]};
  const f32 l = std::sqrt(h[0] * h[0] + h[1] * h[1]);
  if (l <= 0.5f) return -1;
  c.pointerRot[0] = h[0] / l;
  c.pointerRot[1] = h[1] / l;
  const IRObject* p[2] = {};
  u32 k = 0;
  for (const IRObject& o : c.obj)
    if (o.valid && k < 2) p[k++] = &o;
  if (p[1]->x < p[0]->x || (p[1]->x == p[0]->x && p[1]->y < p[0]->y)) std::swap(p[0], p[1]);
  c.ends[0][0] = p[0]->x;
  c.ends[0][1] = p[0]->y;
  c.ends[1][0] = p[1]->x;
  c.ends[1][1] = p[1]->y;
  RecomputeScale(c);
  f32 d[2] = {p[1]->x - p[0]->x, p[1]->y - p[0]->y};
  const f32 sep = std::sqrt(d[0] * d[0] + d[1] * d[1]);
  if (sep > 0.0f) {
    c.horizonRot[0] = d[0] / sep;
    c.horizonRot[1] = d[1] / sep;
    c.lastDist = M().K / sep;
  }
  // With the previous result 0, the next read treats the pointer as newly found.
  c.last.pointerValid = 0;
  return 2;
}

// The stored handler is called from the connect callback outside the channel lock.
KPADConnectCallback KPADSetConnectHandler(s32 chan, KPADConnectCallback cb) {
  KPAD_CHAN(chan, nullptr);
  Channel& c = M().ch[chan];
  return ExchangeLocked(c.lock, c.userConnect, cb);
}

KPADSampleCallback KPADSetSampleHandler(s32 chan, KPADSampleCallback cb) {
  KPAD_CHAN(chan, nullptr);
  Channel& c = M().ch[chan];
  return ExchangeLocked(c.lock, c.userSample, cb);
}

// Called with 0 when the camera must be switched off and 1 when a switch succeeds.
void KPADSetDpdHandler(s32 chan, KPADDpdCallback cb) {
  KPAD_CHAN(chan);
  Channel& c = M().ch[chan];
  RMutexLock hold(c.lock);
  c.dpdHandler = cb;
}

// Only records the wish; the sampling callback sends the camera command on a later sample.
void KPADDpdOn(s32 chan) {
  KPAD_CHAN(chan);
  Channel& c = M().ch[chan];
  RMutexLock hold(c.lock);
  c.dpdWanted = true;
}

void KPADDpdOff(s32 chan) {
  KPAD_CHAN(chan);
  Channel& c = M().ch[chan];
  RMutexLock hold(c.lock);
  c.dpdWanted = false;
}

void KPADUseCrossClamp(bool cross) {
  RMutexLock hold(M().settingsLock);
  M().crossClamp = cross;
}

// The limits are in raw stick units, centred on zero.
void KPADSetStickLimits(s8 inner, s8 outer) {
  RMutexLock hold(M().settingsLock);
  M().stickInner = inner;
  M().stickOuter = outer;
}

// Moves the distance numerator and the lower distance bound together.
void KPADSetBarWidth(f32 width) {
  KPadModule& m = M();
  RMutexLock hold(m.settingsLock);
  m.barWidth = width;
  m.K = width * 2.6050894f;
  m.distMin = m.K;
}

void KPADSetFSAccRotation(s32 chan, bool on) {
  KPAD_CHAN(chan);
  Channel& c = M().ch[chan];
  RMutexLock hold(c.lock);
  c.fsRotation = on;
}

// The matrix is copied under the settings lock, and the vector is rotated in place outside it; the
// return value is the rotation angle in degrees.
f32 KPADRotateFSAcc(f32 v[3]) {
  f32 m[3][4];
  {
    RMutexLock hold(M().settingsLock);
    std::memcpy(m, M().fsRot, sizeof(m));
  }
  MTXMultVec(m, v, v);
  return kNunchukRotationDeg;
}
