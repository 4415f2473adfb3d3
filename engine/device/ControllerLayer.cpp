/*
 * Turns the remote library's per-slot readings into a per-frame status for up to four pads. The
 * status covers the connection state, a calibrated and smoothed screen pointer, an edge-driven
 * pointer stick, shake and tilt gestures, rumble patterns and a debug display. All state lives in
 * one function-local LayerState. The per-slot masks, device types and connect codes are atomics
 * because the connect and extension callbacks write some of them. Start must come before
 * StartPolling, which sets started and launches the poll thread. Update then runs once a frame,
 * filling each slot's WiiRemoteStatus copy for the frame handler, and Shutdown joins the poll
 * thread before shutting the slots and the interface down.
 */
#include "engine/device/ControllerLayer.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RMultithreading.h"
#include "engine/core/Sampler.h"
#include "engine/device/MotionRemote.h"

namespace {

constexpr u32 kSlots = 4;
// The most readings fetched per slot per frame and fed to each gesture detector.
constexpr u32 kReadings = 16;
constexpr f32 kPi = 3.14159265f;
// Seconds a drop from code 0 to -1 must last before GetDebouncedConnection reports it.
constexpr f32 kDebounce = 0.5f;
// Seconds the pointer stick stays at zero after a hold-timer reset, unless the pointer reaches the
// inner area first.
constexpr f32 kHoldTime = 5.0f;
constexpr f32 kDefaultGesture[10] = {4.0f, 0.6f, 0.98f, 1.0f, 0.9f, 0.34906587f, 0.69813174f, 0.0f, 10.0f, 13.0f};

// Pointer areas per layout and slot: min x, min y, max x, max y, centre.
constexpr u32 kLayouts = 5;
struct Area {
  f32 v[6];
};
constexpr Area kWhole = {{0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f}};
// Layout 0 gives every slot the whole screen. Layouts 1 and 2 split slots 0 and 1 into top and
// bottom, or left and right, halves. Layout 3 gives slots 0 and 1 the top quarters and slot 2 the
// bottom middle. Layout 4 gives each slot a quadrant; any slot a layout does not split keeps the
// whole screen.
constexpr Area kAreas[kLayouts][kSlots] = {
    {kWhole, kWhole, kWhole, kWhole},
    {{{0.0f, 0.0f, 1.0f, 0.5f, 0.5f, 0.25f}}, {{0.0f, 0.5f, 1.0f, 1.0f, 0.5f, 0.75f}}, kWhole, kWhole},
    {{{0.0f, 0.0f, 0.5f, 1.0f, 0.25f, 0.5f}}, {{0.5f, 0.0f, 1.0f, 1.0f, 0.75f, 0.5f}}, kWhole, kWhole},
    {{{0.0f, 0.0f, 0.5f, 0.5f, 0.25f, 0.25f}},
     {{0.5f, 0.0f, 1.0f, 0.5f, 0.75f, 0.25f}},
     {{0.25f, 0.5f, 0.75f, 1.0f, 0.5f, 0.75f}},
     kWhole},
    {{{0.0f, 0.0f, 0.5f, 0.5f, 0.25f, 0.25f}},
     {{0.5f, 0.0f, 1.0f, 0.5f, 0.75f, 0.25f}},
     {{0.0f, 0.5f, 0.5f, 1.0f, 0.25f, 0.75f}},
     {{0.5f, 0.5f, 1.0f, 1.0f, 0.75f, 0.75f}}}};

// The gesture graphs: label, colour, half range.
struct GraphSpec {
  const char* label;
  u32 colour;
  f32 range;
};
constexpr u32 kGraphs = 6;
constexpr s16 kGraphSamples = 60;
// The rotation graphs are plotted in radians within ±π, and the acceleration graphs within ±3.
constexpr GraphSpec kGraphSpecs[kGraphs] = {{"rot x", 0xFF0000FFu, 3.14159265f}, {"rot y", 0xFF00FF00u, 3.14159265f},
                                            {"rot z", 0xFFFF0000u, 3.14159265f}, {"gX", 0xFF00FFFFu, 3.0f},
                                            {"gY", 0xFFFF00FFu, 3.0f},           {"gZ", 0xFFFFFF00u, 3.0f}};

// One slot's working data. ResetBlock clears it byte-wise and then sets the defaults. readings[0]
// is the newest of the count readings from this frame's KPADRead.
struct PadBlock {
  KPADReading readings[kReadings];
  WiiGestureDetector remoteGesture;
  WiiGestureDetector nunchukGesture;
  WiiRumble rumble;
  // The status: the newest reading and what the layer makes of it.
  KPADReading reading;
  f32 pixel[2];
  f32 stick[2];
  f32 corners[4];
  f32 rotation[3];
  f32 exRotation[3];
  u16 gesture;
  u16 exGesture;
  u8 extType;
  u8 slot;
  // Frames in a row without a valid pointer, stopping at 3; 3 also marks the pointer as off.
  u8 pointerLost;
  // This frame's connection: -1 none, 0 accepted, 1 a bare remote when mask bit 0x1 is clear, 2 an
  // extension the mask does not accept. reported is the value GetDebouncedConnection last
  // returned.
  s32 code;
  s32 reported;
  f32 debounce;
  // Readings KPADRead gave this frame, 0 when the slot was not read.
  u32 count;
  u8 lastDevice;
  // Pointer smoothing and the pointer stick.
  f32 smoothed[2];
  // Per axis, edge is the margin of the slot's area in which the pointer stick moves, and factor
  // is its gain.
  f32 edge[2];
  f32 factor[2];
  // Counts down by the frame time; the stick stays at zero until it is at or below 0.
  f32 holdTimer;
  f32 lastRaw[2];  // the pointer before calibration, 0..1 of the screen
  WiiRemoteStatus pads;  // the copy the pads read
};

struct LayerState {
  PadBlock blocks[kSlots];
  WiiController::FrameHandler frameHandler = nullptr;
  WiiController::DisconnectHandler disconnectHandler = nullptr;
  u8 started = 0;
  u8 rumbleAllowed = 1;
  u8 count = 0;
  s8 mouseSlot = -1;
  u8 layout = 0;
  f32 frameTime = 0.0f;
  // Per-slot feature bits. 0x1 accepts only a bare remote, 0x2 a nunchuk, and 0x4 a classic. 0x100
  // or 0x200 turn the pointer on, and 0x400 or 0x800 allow rumble; the higher bit of each pair is
  // used while a classic extension is in use.
  std::atomic<u32> masks[kSlots] = {};
  std::atomic<s32> deviceTypes[kSlots] = {};
  // -1 means no connect callback has reported the slot yet.
  std::atomic<s32> codes[kSlots] = {{-1}, {-1}, {-1}, {-1}};
  u32 pressMask = 0x10;
  u32 debugToggleMask = 0;
  u32 gestureDebug = 0;
  u8 tiltOn = 1;
  u8 shakeOn = 1;
  ControllerLayerHooks hooks = {nullptr, nullptr};
  NODE<Sampler>* graphs[kGraphs] = {};  // in the engine's sampler list, made on first use
  RThread pollThread;
  std::atomic<bool> stopPolling{false};
  LayerState() {
    // The remote slots and the controller interface are made first, so that
    // they outlive this state, whose end joins the poll thread that uses them.
    RWiiMote::Get(0);
    KPADIsInitialized();
    for (u32 i = 0; i < kSlots; ++i) ResetBlock(i);
  }
  ~LayerState() {
    stopPolling.store(true);
    if (pollThread.IsCreated()) pollThread.Join();
  }
  // Corners start as the full 0..1 range, and pixel -1 means there is no pointer. The pointer
  // starts at the centre of the slot's area under the current layout, or under layout 0 when the
  // layout is out of range.
  void ResetBlock(u32 i) {
    PadBlock& b = blocks[i];
    std::memset(static_cast<void*>(&b), 0, sizeof(b));
    b.remoteGesture.Reset();
    b.nunchukGesture.Reset();
    b.corners[2] = b.corners[3] = 1.0f;
    b.pixel[0] = b.pixel[1] = -1.0f;
    b.pointerLost = 3;
    b.code = b.reported = -1;
    b.debounce = kDebounce;
    b.slot = static_cast<u8>(i);
    b.smoothed[0] = kAreas[layout < kLayouts ? layout : 0][i].v[4];
    b.smoothed[1] = kAreas[layout < kLayouts ? layout : 0][i].v[5];
    b.lastRaw[0] = b.smoothed[0];
    b.lastRaw[1] = b.smoothed[1];
    b.edge[0] = b.edge[1] = 0.3f;
    b.factor[0] = b.factor[1] = 0.6f;
    b.holdTimer = kHoldTime;
  }
};

// Built on first use, so the first call of any layer function runs LayerState's set-up.
LayerState& L() {
  static LayerState s;
  return s;
}

f32 Clampf(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// One step of a controller with the integral gain only.
f32 PidStep(f32 target, f32 current, f32 gainI, f32 frameTime) {
  const f32 e = target - current;
  // No step is taken without a positive frame time, for a negligible error, or for an error at or
  // beyond the bound.
  if (frameTime <= 0.0f || std::fabs(e) <= 1e-7f || std::fabs(e) >= 520093696.0f) return current;
  return current + gainI * frameTime * e;
}

// Falls back to 640×480 when no hook supplies a logical screen size.
void ScreenSize(s32 size[2]) {
  const ControllerLayerHooks& h = L().hooks;
  if (h.logicalScreenSize) {
    h.logicalScreenSize(size);
  } else {
    size[0] = 640;
    size[1] = 480;
  }
}

void Motor(u32 slot, bool on) { WPADSetMotor(static_cast<s32>(slot), on ? 1 : 0); }

// Turns the motor off only while a pattern is running, so an idle slot gets no motor call.
void StopPattern(u32 slot) {
  WiiRumble& r = L().blocks[slot].rumble;
  if (r.state == 0) return;
  Motor(slot, false);
  r.elapsed = 0.0f;
  r.state = 0;
}

// Drops the pattern without a motor call; Update uses it when the slot's extension changes.
void ClearRumble(PadBlock& b) {
  b.rumble.state = 0;
  b.rumble.elapsed = 0.0f;
}

u32 PointerBit(const PadBlock& b) { return b.extType == 2 ? 0x200u : 0x100u; }

const f32* AreaOf(u32 slot) { return kAreas[L().layout < kLayouts ? L().layout : 0][slot].v; }

// The gesture graphs: made in the engine's sampler list on first use, shown
// while the gesture debug display is on.
void FeedGraphs(const PadBlock& b) {
  LayerState& s = L();
  // Creation is tried again on a later call only if not even the first graph could be made.
  if (!s.graphs[0]) {
    for (u32 g = 0; g < kGraphs; ++g) {
      NODE<Sampler>* node = GetSamplerList().AddNew();
      if (!node) break;
      Sampler& graph = node->data;
      // One sample a frame; the range fills the screen's height.
      s32 size[2];
      ScreenSize(size);
      const f32 range = kGraphSpecs[g].range;
      // The scale passed is height ÷ (800 × range), for example 480 ÷ (800 × 3) = 0.2 for the
      // acceleration graphs.
      graph.Init(1.0f / (2.0f * range * 400.0f) * static_cast<f32>(size[1]), -1, -range);
      graph.samples.Allocate(kGraphSamples + 1);
      graph.label = kGraphSpecs[g].label;
      graph.colour = kGraphSpecs[g].colour;
      s.graphs[g] = node;
    }
  }
  // Rotation is kept in degrees and is turned back into radians to match the ±π graphs.
  const f32 values[kGraphs] = {b.rotation[0] / 57.295776f, b.rotation[1] / 57.295776f, b.rotation[2] / 57.295776f,
                               b.reading.acc[0],           b.reading.acc[1],           b.reading.acc[2]};
  for (u32 g = 0; g < kGraphs; ++g)
    if (s.graphs[g]) {
      s.graphs[g]->data.visible = s.gestureDebug ? 1 : 0;
      if (s.gestureDebug) s.graphs[g]->data.AddSample(values[g]);
    }
}

void DropGraphs() {
  LayerState& s = L();
  for (NODE<Sampler>*& node : s.graphs) {
    if (node) GetSamplerList().Remove(node);
    node = nullptr;
  }
}

void UpdatePointer(u32 slot) {
  LayerState& s = L();
  PadBlock& b = s.blocks[slot];
  const u32 mask = s.masks[slot].load();
  // With the pointer feature off, the camera is switched off and the pointer is marked lost every
  // frame.
  if (!(mask & PointerBit(b))) {
    b.pointerLost = 3;
    b.pixel[0] = b.pixel[1] = -1.0f;
    b.stick[0] = b.stick[1] = 0.0f;
    KPADDpdOff(static_cast<s32>(slot));
    return;
  }
  KPADDpdOn(static_cast<s32>(slot));
  // For a report format without the camera, the stick is zeroed but pixel keeps its last value.
  if (!RWiiMote::FormatHasIR(b.reading.dataFormat)) {
    b.stick[0] = b.stick[1] = 0.0f;
    return;
  }
  const bool valid = b.reading.pointerValid != 0;
  // Maps -1..1 to 0..1, with y stretched by 4/3. For example pos (0, 0.3) gives raw (0.5, 0.7).
  f32 raw[2] = {b.reading.pos[0] * 0.5f + 0.5f, b.reading.pos[1] * 0.5f * 1.3333334f + 0.5f};
  if (valid) b.pointerLost = 0;
  else if (b.pointerLost < 3) ++b.pointerLost;
  // lastRaw moves only on valid readings, so SetCorner calibrates to the last position actually
  // seen.
  if (valid) {
    b.lastRaw[0] = raw[0];
    b.lastRaw[1] = raw[1];
  }
  const f32* area = AreaOf(slot);
  const bool mouse = s.mouseSlot == static_cast<s8>(slot);
  // The mouse slot follows the raw position directly, with no calibration, clamping to its area or
  // smoothing.
  if (mouse) {
    b.smoothed[0] = raw[0];
    b.smoothed[1] = raw[1];
  } else {
    // Without a valid pointer, smoothed is held; the loop below then computes v but takes no step.
    if (!valid) {
      raw[0] = b.smoothed[0];
      raw[1] = b.smoothed[1];
    }
    for (u32 a = 0; a < 2; ++a) {
      const f32 lo = b.corners[a], hi = b.corners[a + 2];
      // Scales the calibrated range to 0..1 and clamps it to the slot's area. With corners
      // 0.2..0.8, raw 0.5 gives 0.5 and raw 0.1 gives -0.167, clamped to the area's minimum; equal
      // corners pass raw through.
      f32 v = hi != lo ? (raw[a] - lo) / (hi - lo) : raw[a];
      v = Clampf(v, area[a], area[a + 2]);
      if (valid) {
        const f32 ft = s.frameTime;
        // The gain is 1/frameTime capped at 18, so the step factor gain × frameTime is 1 at 18 fps
        // or slower and 0.3 at 60 fps.
        const f32 gain = ft > 0.0f ? (1.0f / ft < 18.0f ? 1.0f / ft : 18.0f) : 0.0f;
        b.smoothed[a] = PidStep(v, b.smoothed[a], gain, ft);
      }
    }
  }
  s32 size[2];
  ScreenSize(size);
  // Truncated through s32 and s16, for example 640 × 0.5 gives 320.
  b.pixel[0] = static_cast<f32>(static_cast<s16>(static_cast<s32>(size[0] * b.smoothed[0])));
  b.pixel[1] = static_cast<f32>(static_cast<s16>(static_cast<s32>(size[1] * b.smoothed[1])));

  WiiController::StepPointerStick(slot, b.smoothed, s.frameTime, b.stick);
}

void UpdateRumble(u32 slot) {
  LayerState& s = L();
  PadBlock& b = s.blocks[slot];
  const u32 mask = s.masks[slot].load();
  const u32 bit = b.extType == 2 ? 0x800u : 0x400u;
  // The pattern advances only while the slot's rumble bit is set; the motor is touched only when
  // Step reports a change.
  if (!(mask & bit) || b.rumble.state == 0) return;
  const s32 motor = b.rumble.Step(s.frameTime);
  if (motor >= 0) Motor(slot, motor == 1);
}

// Builds the pads' copy from this frame's reading. Nunchuk fields are filled only for extension
// type 1 and classic fields only for type 2; otherwise they are zeroed, so a pad never sees a
// stale extension.
void FillPadCopy(PadBlock& b) {
  WiiRemoteStatus& p = b.pads;
  p.buttons = static_cast<u16>(b.reading.held & 0xFFFF);
  p.pointer[0] = b.pixel[0];
  p.pointer[1] = b.pixel[1];
  p.pointerStick[0] = b.stick[0];
  p.pointerStick[1] = b.stick[1];
  std::memcpy(p.acc, b.reading.acc, sizeof(p.acc));
  p.accMagnitude = b.reading.accMagnitude;
  p.accChange = b.reading.accChange;
  p.gesture = b.gesture;
  const KPADNunchuk& n = b.reading.ex.nunchuk;
  if (b.extType == 1) {
    p.stick[0] = n.stick[0];
    p.stick[1] = n.stick[1];
    std::memcpy(p.exAcc, n.exAcc, sizeof(p.exAcc));
    p.exAccMagnitude = n.exAccMagnitude;
    p.exAccChange = n.exAccChange;
  } else {
    p.stick[0] = p.stick[1] = 0.0f;
    std::memset(p.exAcc, 0, sizeof(p.exAcc));
    p.exAccMagnitude = p.exAccChange = 0.0f;
  }
  p.exGesture = b.exGesture;
  if (b.extType == 2) p.classic = b.reading.ex.classic;
  else std::memset(&p.classic, 0, sizeof(p.classic));
}

// Feeds the detector the frame's readings oldest first, since readings[0] is the newest.
u16 Gestures(WiiGestureDetector& d, const PadBlock& b, bool nunchuk) {
  f32 samples[kReadings][3];
  const u32 n = b.count < kReadings ? b.count : kReadings;
  for (u32 k = 0; k < n; ++k) {
    const KPADReading& r = b.readings[n - 1 - k];
    const f32* a = nunchuk ? r.ex.nunchuk.exAcc : r.acc;
    samples[k][0] = a[0];
    samples[k][1] = a[1];
    samples[k][2] = a[2];
  }
  LayerState& s = L();
  // Flips the debug display when a button in debugToggleMask was pressed this frame; this check
  // runs on each detector update.
  if (s.debugToggleMask && (b.reading.pressed & s.debugToggleMask)) s.gestureDebug ^= 1u;
  return d.Update(samples, n, s.shakeOn != 0, s.tiltOn != 0);
}

u32 PollEntry(uintptr_t) {
  // Runs the remote polling loop until stopPolling is set.
  RWiiMote::PollLoop(L().stopPolling);
  return 0;
}

void Print(s32 x, s32 y, const char* text) {
  if (L().hooks.printAt) L().hooks.printAt(x, y, text);
}

}  // namespace

// --- rumble pattern ---------------------------------------------------------------

s32 WiiRumble::Step(f32 frameTime) {
  // Returns 1 to turn the motor on, 0 to turn it off, and -1 for no change. State 1 (just started)
  // moves through on (2), off (3), on (4) and off (5) as elapsed passes each cumulative duration.
  // With durations 0.2, 0.1, 0.2, 0.1, elapsed 0.25 falls in the first off period: state 3,
  // returning 0 once.
  if (state == 0) return -1;
  elapsed += frameTime;
  const f32 d0 = durations[0], d1 = d0 + durations[1], d2 = d1 + durations[2], d3 = d2 + durations[3];
  if (elapsed <= d0) {
    if (state == 2) return -1;
    state = 2;
    return 1;
  }
  if (elapsed <= d1) {
    if (state == 3) return -1;
    state = 3;
    return 0;
  }
  if (elapsed <= d2) {
    if (state == 4) return -1;
    state = 4;
    return 1;
  }
  // In the fourth period the motor stays off; the first step past it ends a pattern that was in
  // state 5.
  if (elapsed <= d3) state = 5;
  else if (state == 5) state = 0;
  return 0;
}

// --- gestures --------------------------------------------------------------------

void WiiGestureDetector::Reset() {
  // selected 0 makes the next Update copy setA into active.
  std::memcpy(active, kDefaultGesture, sizeof(active));
  std::memcpy(setA, kDefaultGesture, sizeof(setA));
  std::memcpy(setB, kDefaultGesture, sizeof(setB));
  selected = 0;
  for (u32 i = 0; i < 3; ++i) shake[i] = last[i] = change[i] = accum[i] = 0.0f;
  last[1] = -1.0f;
  peak = 0.0f;
  tiltActive = 0;
  shakeCode = shakeAge = tiltCode = tiltAge = 0;
}

void WiiGestureDetector::SetParams(const f32 a[10], const f32 b[10]) {
  std::memcpy(setA, a, sizeof(setA));
  std::memcpy(setB, b, sizeof(setB));
  selected = 0;
}

u16 WiiGestureDetector::Update(const f32 (*samples)[3], u32 count, bool shakeOn, bool tiltOn) {
  // Parameters are switched only between updates, so one call always uses a single set.
  if (selected != 1) {
    std::memcpy(active, setA, sizeof(active));
    selected = 1;
  }
  const f32* p = active;
  // Rotates each sample about the y axis by -p[7] radians before it is analysed.
  const f32 c = std::cos(-p[7]), s = std::sin(-p[7]);
  for (u32 k = 0; k < count; ++k) {
    const f32 x = samples[k][0], y = samples[k][1], z = samples[k][2];
    const f32 v[3] = {x * c + z * s, y, z * c - x * s};
    for (u32 a = 0; a < 3; ++a) {
      f32 value;
      // Past p[0], the sample is not trusted. The last change is decayed by p[1] and the value
      // extrapolated from it.
      if (std::fabs(v[a]) > p[0]) {
        change[a] *= p[1];
        value = last[a] + change[a];
      } else {
        change[a] = v[a] - last[a];
        value = v[a];
      }
      last[a] = value;
      // accum is a leaky sum of changes: it decays by p[4] each sample, and z counts 1.2 times.
      accum[a] = accum[a] * p[4] + change[a] * (a == 2 ? 1.2f : 1.0f);
    }
    peak *= p[2];
    for (u32 a = 0; a < 3; ++a) {
      const f32 m = std::fabs(accum[a]);
      // An axis reports a shake only when its sum passes p[3] and the decaying peak, so one strong
      // swing is not reported again while its peak lasts.
      if (m > p[3] && m > peak) {
        peak = m;
        shake[a] = accum[a];
      } else {
        shake[a] = 0.0f;
      }
    }
  }
  // Ages count calls of Update since the current code was set.
  if (shakeCode) ++shakeAge;
  if (tiltCode) ++tiltAge;

  u32 newShake = 0;
  if (shakeOn) {
    if (shake[0] > 0) newShake |= SHAKE_LEFT;
    else if (shake[0] < 0) newShake |= SHAKE_RIGHT;
    if (shake[1] > 0) newShake |= SHAKE_UP;
    else if (shake[1] < 0) newShake |= SHAKE_DOWN;
    if (shake[2] > 0) newShake |= SHAKE_FORWARD;
    else if (shake[2] < 0) newShake |= SHAKE_BACKWARD;
  }
  // A repeat of the current shake keeps its age; only a different non-zero shake restarts it.
  if (newShake && newShake != shakeCode) {
    shakeCode = newShake;
    shakeAge = 0;
  }
  // Tilt uses two thresholds: it starts above sin(p[6]) and ends below sin(p[5]), and in between
  // the last code is kept.
  if (tiltOn) {
    const f32 x = Clampf(last[0], -1.0f, 1.0f), z = Clampf(last[2], -1.0f, 1.0f);
    const f32 m = std::fabs(x) > std::fabs(z) ? std::fabs(x) : std::fabs(z);
    if (m > std::sin(p[6])) {
      u32 t;
      if (std::fabs(x) > std::fabs(z)) t = x < 0 ? TILT_CCW_X : TILT_CW_X;
      else t = z > 0 ? TILT_CCW_Z : TILT_CW_Z;
      if (t != tiltCode) {
        tiltCode = t;
        tiltAge = 0;
        tiltActive = 1;
      }
    } else if (m < std::sin(p[5])) {
      tiltCode = 0;
      tiltActive = 0;
    }
  }
  u32 result = 0;
  if (shakeCode) {
    // With p[8] = 10, a new shake is reported from the 11th through the 15th update after it was
    // detected and is dropped on the 16th.
    if (shakeAge > p[8] + 5.0f) shakeCode = 0;
    else if (shakeAge > p[8]) result |= shakeCode;
  }
  // A tilt stays reported for as long as it lasts once its age passes p[9].
  if (tiltCode && tiltAge > p[9]) result |= tiltCode;
  return static_cast<u16>(result);
}

void WiiGestureDetector::Rotation(f32 out[3]) const {
  // For example, last (0, 0.5, 0.5) gives x = asin 0.5 = 30°. Because z ≥ 0, x folds to 150° and z
  // folds from 0 to 180°.
  const f32 v[3] = {Clampf(last[0], -1.0f, 1.0f), Clampf(last[1], -1.0f, 1.0f), Clampf(last[2], -1.0f, 1.0f)};
  auto fold = [](f32 a) { return a >= 0.0f ? -(a - kPi) : -(a + kPi); };
  f32 x = std::asin(v[1]);
  f32 z = std::asin(v[0]);
  if (v[2] >= 0.0f) {
    x = fold(x);
    z = fold(z);
  }
  out[0] = x * 57.295776f;
  out[1] = 0.0f;
  out[2] = z * 57.295776f;
}

// --- the layer ------------------------------------------------------------------

void WiiController::SetHooks(const ControllerLayerHooks* hooks) {
  L().hooks = hooks ? *hooks : ControllerLayerHooks{nullptr, nullptr};
  // The remote slots share the same print and screen-size hooks.
  RWiiMote::SetInfoPrinter(L().hooks.printAt, L().hooks.logicalScreenSize);
}

void WiiController::Start(u32 mask, u32 count) {
  LayerState& s = L();
  // A second Start shuts down first, so the slots and interface are always set up from scratch.
  if (s.started) Shutdown();
  // count is capped at four slots; only the first count slots are connected and updated.
  s.count = static_cast<u8>(count < kSlots ? count : kSlots);
  for (u32 i = 0; i < kSlots; ++i) s.masks[i].store(mask);
  s.frameHandler = nullptr;
  s.disconnectHandler = nullptr;
  // started stays 0 until StartPolling, so Update does nothing in between.
  s.started = 0;
  s.mouseSlot = -1;
  KPADInit();
  if (WPADGetLibraryState() != 3) LogError(LOG_DEVICES, "controller interface not ready after its start");
  for (u32 i = 0; i < kSlots; ++i) {
    s.codes[i].store(-1);
    s.deviceTypes[i].store(0);
    KPADSetConnectHandler(static_cast<s32>(i), &WiiController::ConnectCallback);
  }
  ResetSystemState();
}

void WiiController::StartPolling() {
  LayerState& s = L();
  // Only one poll thread; a second call while it exists changes nothing.
  if (s.pollThread.IsCreated()) return;
  KPADReset();
  for (u32 i = 0; i < kSlots; ++i) {
    const s32 c = static_cast<s32>(i);
    KPADSetAccParam(c, 0.0f, 1.0f);
    KPADSetAccPlayMode(c, 0);
    KPADSetBtnRepeat(c, 0.5f, 0.1f);
    s.ResetBlock(i);
    KPADSetPosParam(c, 0.05f, 1.0f);
    KPADSetHoriParam(c, 0.0f, 1.0f);
    KPADSetDistParam(c, 0.0f, 1.0f);
    KPADSetPosPlayMode(c, 0);
    KPADSetHoriPlayMode(c, 0);
    KPADSetDistPlayMode(c, 0);
    SetPointerStickInfo(i, 0.3f, 0.3f);
    SetPointerStickFactor(i, 0.3f, 0.3f, true);
    // SetPointerStickInfo above zeroed the hold timer, so it is set back here and the stick waits
    // after start-up.
    s.blocks[i].holdTimer = kHoldTime;
  }
  // Only slots below count are connected.
  for (u32 i = 0; i < s.count; ++i) RWiiMote::Get(i)->Connect(static_cast<u8>(i));
  s.rumbleAllowed = 1;
  s.started = 1;
  s.stopPolling.store(false);
  // started and the cleared stop flag are set before the thread runs, so the loop does not end at
  // once.
  if (s.pollThread.Create(&PollEntry, 40, 8192, 0, 0, "remote poll") ) s.pollThread.Resume();
  else LogError(LOG_DEVICES, "the remote poll thread could not be started");
}

void WiiController::StopPolling() {
  LayerState& s = L();
  s.stopPolling.store(true);
  if (s.pollThread.IsCreated()) s.pollThread.Join();
}

void WiiController::Shutdown() {
  LayerState& s = L();
  // The poll thread is joined first, so it no longer uses the slots being shut down.
  StopPolling();
  for (u32 i = 0; i < kSlots; ++i) {
    // Patterns are stopped only while the layer was started.
    if (s.started) StopPattern(i);
    RWiiMote::Get(i)->Shutdown();
  }
  KPADShutdown();
  for (u32 i = 0; i < kSlots; ++i) {
    s.ResetBlock(i);
    s.masks[i].store(0);
    s.deviceTypes[i].store(0);
    s.codes[i].store(-1);
  }
  s.frameHandler = nullptr;
  s.disconnectHandler = nullptr;
  s.started = 0;
  s.count = 0;
  s.rumbleAllowed = 1;
  s.frameTime = 0.0f;
  s.gestureDebug = 0;
  s.pressMask = 0x10;
  s.debugToggleMask = 0;
  s.mouseSlot = -1;
  s.layout = 0;
  // Reset again after layout is back to 0, so each pointer restarts from its layout-0 centre.
  for (u32 i = 0; i < kSlots; ++i) s.ResetBlock(i);
  DropGraphs();
}

bool WiiController::IsStarted() { return L().started != 0; }

void WiiController::ConnectCallback(s32 slot, s32 reason) {
  if (slot < 0 || slot >= static_cast<s32>(kSlots)) return;
  char text[128];
  std::snprintf(text, sizeof(text), "ConnectCallback");
  // The reason is stored as the slot's connect code; Update treats -1 as not connected.
  L().codes[slot].store(reason);
  if (reason == 0) {
    // A bare remote, or the extension the slot identified while connecting.
    const s8 type = RWiiMote::Get(static_cast<u32>(slot))->GetDeviceType();
    // A non-positive device type is stored as 0, a bare remote.
    L().deviceTypes[slot].store(type > 0 ? static_cast<u8>(type) : 0);
    std::strncat(text, "->SetExtension", sizeof(text) - std::strlen(text) - 1);
    WPADSetExtensionHandler(slot, &WiiController::ExtCallback);
  }
  LogInfo(LOG_ENGINE, "%s", text);
}

void WiiController::ExtCallback(s32 slot, s32 deviceType) {
  if (slot < 0 || slot >= static_cast<s32>(kSlots)) return;
  L().deviceTypes[slot].store(deviceType);
  LogInfo(LOG_ENGINE, "ExtCallback");
}

void WiiController::Update(f32 frameTime) {
  LayerState& s = L();
  if (!s.started) return;
  s.frameTime = frameTime;
  RWiiMote::SetFrameTime(frameTime);
  for (u32 i = 0; i < kSlots; ++i) {
    PadBlock& b = s.blocks[i];
    // The callbacks may change these at any time; each is loaded once so one frame sees one value.
    const s32 c = s.codes[i].load();
    const u32 t = static_cast<u32>(s.deviceTypes[i].load()) & 0xFF;
    const u32 mask = s.masks[i].load();
    b.count = 0;
    // Types 252 and above count as no connection. Only the first frame of a disconnect clears the
    // pointer, stops rumble and calls the disconnect handler.
    if (c == -1 || t >= 252) {
      if (b.code != -1) {
        KPADDpdOff(static_cast<s32>(i));
        b.pixel[0] = b.pixel[1] = -1.0f;
        b.pointerLost = 3;
        b.stick[0] = b.stick[1] = 0.0f;
        StopPattern(i);
        if (s.disconnectHandler) s.disconnectHandler(i);
      }
      b.code = -1;
    } else if (t == 0) {
      // A bare remote is code 0 only when mask bit 0x1 is set; its earlier extension's rumble is
      // dropped.
      if (!(mask & 0x1)) {
        b.code = 1;
      } else {
        b.code = 0;
        if (b.extType != 0) {
          ClearRumble(b);
          b.extType = 0;
        }
      }
    } else if (!IsExtensionAccepted(i, t)) {
      b.code = 2;
    } else {
      b.code = 0;
      // A new extension drops the running pattern, since the rumble bit depends on the extension
      // type.
      if (b.extType != t) {
        ClearRumble(b);
        b.extType = static_cast<u8>(t);
      }
    }
    b.lastDevice = static_cast<u8>(t);
    if (b.code >= 0) {
      const s32 n = KPADRead(static_cast<s32>(i), b.readings, kReadings);
      // A negative result from KPADRead counts as no readings; reading keeps its last value then.
      b.count = n > 0 ? static_cast<u32>(n) : 0;
      if (b.count) b.reading = b.readings[0];
    }
  }
  for (u32 i = 0; i < kSlots; ++i) {
    PadBlock& b = s.blocks[i];
    // Slots at or beyond count call the disconnect handler every frame.
    if (i >= s.count) {
      if (s.disconnectHandler) s.disconnectHandler(i);
      continue;
    }
    if (b.code < 0) continue;
    UpdatePointer(i);
    UpdateRumble(i);
    b.gesture = Gestures(b.remoteGesture, b, false);
    b.remoteGesture.Rotation(b.rotation);
    // Nunchuk gestures run only when the mask allows a nunchuk and one is accepted; otherwise
    // exGesture is 0 and exRotation keeps its last value.
    if ((s.masks[i].load() & 0x2) && b.code == 0 && b.extType == 1) {
      b.exGesture = Gestures(b.nunchukGesture, b, true);
      b.nunchukGesture.Rotation(b.exRotation);
    } else {
      b.exGesture = 0;
    }
    FillPadCopy(b);
    if (s.frameHandler) s.frameHandler(&b.pads);
  }
}

void WiiController::SetControllerMask(u32 pad, u32 mask) {
  if (pad < kSlots) L().masks[pad].store(mask);
}

u32 WiiController::GetControllerMask(u32 pad) { return pad < kSlots ? L().masks[pad].load() : 0; }

void WiiController::SetPointerStickInfo(u32 pad, f32 edgeX, f32 edgeY) {
  if (pad >= kSlots) return;
  R_ASSERT_MSG((edgeX > 0.0f) && (edgeX <= 0.5f), "WiiController::SetPointerStickInfo() i_edgeX out of bounds");
  R_ASSERT_MSG((edgeY > 0.0f) && (edgeY <= 0.5f), "WiiController::SetPointerStickInfo() i_edgeY out of bounds");
  // An edge of 0 would divide by zero in the stick.
  PadBlock& b = L().blocks[pad];
  b.edge[0] = Clampf(edgeX, 0.01f, 0.5f);
  b.edge[1] = Clampf(edgeY, 0.01f, 0.5f);
  // Setting the edges lets the stick act at once.
  b.holdTimer = 0.0f;
}

void WiiController::SetPointerStickFactor(u32 pad, f32 x, f32 y, bool) {
  if (pad >= kSlots) return;
  R_ASSERT_MSG((x >= 0.1f) && (x <= 1.0f), "WiiController::SetPointerStickFactor() i_factorX out of bounds");
  R_ASSERT_MSG((y >= 0.1f) && (y <= 1.0f), "WiiController::SetPointerStickFactor() i_factorY out of bounds");
  PadBlock& b = L().blocks[pad];
  // The gain is twice the factor given: 0.3 gives 0.6.
  b.factor[0] = 2.0f * Clampf(x, 0.1f, 1.0f);
  b.factor[1] = 2.0f * Clampf(y, 0.1f, 1.0f);
}

void WiiController::StepPointerStick(u32 pad, const f32 smoothed[2], f32 frameTime, f32 out[2]) {
  if (pad >= kSlots) return;
  PadBlock& b = L().blocks[pad];
  const f32* area = AreaOf(pad);
  // inner is the slot's area shrunk by the edge on each side.
  f32 inner[4];
  for (u32 a = 0; a < 2; ++a) {
    inner[a] = area[a] + b.edge[a];
    inner[a + 2] = area[a + 2] - b.edge[a];
  }
  const bool inside =
      smoothed[0] >= inner[0] && smoothed[0] <= inner[2] && smoothed[1] >= inner[1] && smoothed[1] <= inner[3];
  b.holdTimer -= frameTime;
  // Reaching the inner area ends any hold.
  if (inside) b.holdTimer = 0.0f;
  for (u32 a = 0; a < 2; ++a) {
    const f32 v = smoothed[a];
    f32 stick = 0.0f;
    if (b.holdTimer <= 0.0f && v >= area[a] && v <= area[a + 2]) {
      // For example, area 0..1, edge 0.3 and factor 0.6 give inner 0.3..0.7. v = 0.1 gives (0.1 −
      // 0.3) ÷ 0.3 × 0.6 = −0.4, and v = 0 gives −0.6.
      if (v < inner[a]) stick = (v - inner[a]) / b.edge[a] * b.factor[a];
      else if (v > inner[a + 2]) stick = (v - inner[a + 2]) / b.edge[a] * b.factor[a];
    }
    out[a] = stick;
  }
}

void WiiController::ResetHoldTimer(u32 pad) {
  if (pad < kSlots) L().blocks[pad].holdTimer = kHoldTime;
}

void WiiController::ResetHoldTimers() {
  for (u32 i = 0; i < kSlots; ++i) ResetHoldTimer(i);
}

s32 WiiController::GetDebouncedConnection(u32 pad) {
  if (pad >= kSlots) return CONNECTION_NONE;
  PadBlock& b = L().blocks[pad];
  // The reported value follows code at once, except for a drop from 0 to -1. That drop must last
  // kDebounce seconds of calls, 30 calls at 60 fps, before it is reported.
  if (b.code == b.reported) {
    b.debounce = kDebounce;
  } else if (b.reported == 0 && b.code == -1) {
    b.debounce -= L().frameTime;
    if (b.debounce <= 0.0f) {
      b.reported = b.code;
      b.debounce = kDebounce;
    }
  } else {
    b.reported = b.code;
    b.debounce = kDebounce;
  }
  return b.reported;
}

s32 WiiController::GetConnection(u32 pad) { return pad < kSlots ? L().blocks[pad].code : CONNECTION_NONE; }

s32 WiiController::GetExtensionType(u32 pad) { return pad < kSlots ? static_cast<s32>(L().blocks[pad].extType) : static_cast<s32>(EXT_NONE); }

const WiiRemoteStatus* WiiController::GetStatus(u32 pad) {
  if (pad >= kSlots || !L().started) return nullptr;
  return &L().blocks[pad].pads;
}

const KPADReading* WiiController::GetReading(u32 pad) { return pad < kSlots ? &L().blocks[pad].reading : nullptr; }

bool WiiController::IsExtensionAccepted(u32 pad, u32 type) {
  if (pad >= kSlots) return false;
  const u32 mask = L().masks[pad].load();
  // With bit 0x1 only a bare remote is accepted. Otherwise a bare remote is accepted only when
  // neither 0x2 nor 0x4 is set, and each extension needs its own bit.
  if (mask & 0x1) return type == 0;
  switch (type) {
    case 0: return !(mask & 0x6);
    case 1: return (mask & 0x2) != 0;
    case 2: return (mask & 0x4) != 0;
    default: return false;
  }
}

bool WiiController::HasNunchuk(u32 pad) {
  return pad < kSlots && (L().masks[pad].load() & 0x2) && L().deviceTypes[pad].load() == 1;
}

bool WiiController::HasClassic(u32 pad) {
  return pad < kSlots && (L().masks[pad].load() & 0x4) && L().deviceTypes[pad].load() == 2;
}

bool WiiController::HasFeature(u32 pad, u32 bits) { return pad < kSlots && (L().masks[pad].load() & bits) != 0; }

bool WiiController::IsPressed(const KPADReading& reading) { return (reading.pressed & L().pressMask) != 0; }

bool WiiController::IsConnected(u32 pad) { return pad < kSlots && L().blocks[pad].code >= 0; }

bool WiiController::IsConnectedGood(u32 pad) { return pad < kSlots && L().blocks[pad].code == 0; }

u32 WiiController::GetCount() { return L().count; }

f32 WiiController::GetInvFrameTime() { return L().frameTime > 0.0f ? 1.0f / L().frameTime : 0.0f; }
void WiiController::SetPressMask(u32 mask) { L().pressMask = mask; }
void WiiController::SetDebugToggleMask(u32 mask) { L().debugToggleMask = mask; }
void WiiController::SetGestureDebug(bool on) { L().gestureDebug = on ? 1u : 0u; }
bool WiiController::IsGestureDebug() { return L().gestureDebug != 0; }

bool WiiController::SetPointerLayout(u32 layout) {
  if (layout >= kLayouts) {
    LogError(LOG_DEVICES, "WiiController: pointer layout %u does not exist (0..%u)", layout, kLayouts - 1);
    return false;
  }
  LayerState& s = L();
  // Every pointer is moved to the centre of its new area, since the old position may lie outside
  // it.
  s.layout = static_cast<u8>(layout);
  // Each pointer starts again from the middle of its area.
  for (u32 i = 0; i < kSlots; ++i) {
    s.blocks[i].smoothed[0] = kAreas[layout][i].v[4];
    s.blocks[i].smoothed[1] = kAreas[layout][i].v[5];
  }
  return true;
}

u32 WiiController::GetPointerLayout() { return L().layout; }

void WiiController::GetPointerArea(u32 pad, f32 out[6]) {
  std::memcpy(out, AreaOf(pad < kSlots ? pad : 0), 6 * sizeof(f32));
}

void WiiController::SetMousePointerSlot(s32 pad) {
  // Any pad out of range turns the mouse slot off.
  L().mouseSlot = static_cast<s8>(pad >= 0 && pad < static_cast<s32>(kSlots) ? pad : -1);
}

// --- one slot's block ------------------------------------------------------------

s32 WiiPadData::GetConnectionCode() const { return WiiController::GetDebouncedConnection(m_slot); }

void WiiPadData::SetCorner(u32 which) {
  PadBlock& b = L().blocks[m_slot];
  // which 0 sets the minimum corner and any other value the maximum, both from the last valid raw
  // position.
  const u32 at = which ? 2 : 0;
  b.corners[at] = b.lastRaw[0];
  b.corners[at + 1] = b.lastRaw[1];
  // Swaps per axis so each minimum stays at or below its maximum.
  for (u32 a = 0; a < 2; ++a)
    if (b.corners[a + 2] < b.corners[a]) std::swap(b.corners[a], b.corners[a + 2]);
}

void WiiPadData::GetCorners(f32 out[4]) const { std::memcpy(out, L().blocks[m_slot].corners, 4 * sizeof(f32)); }

void WiiPadData::ResetCorners() {
  f32* c = L().blocks[m_slot].corners;
  c[0] = c[1] = 0.0f;
  c[2] = c[3] = 1.0f;
}

const WiiRemoteStatus* WiiPadData::GetStatus() const { return WiiController::GetStatus(m_slot); }

bool WiiController::AnyButtonPressed(u32 pad) {
  if (pad >= kSlots) return false;
  const PadBlock& b = L().blocks[pad];
  if (b.code < 0 || b.extType >= 252) return false;
  // Bit 0x8000 is never counted; 0x6000 is not counted unless the mask allows a nunchuk.
  u32 ignore = 0x8000;
  if (!(L().masks[pad].load() & 0x2)) ignore |= 0x6000;
  if (b.reading.pressed & 0xFFFF & ~ignore) return true;
  if (HasClassic(pad) && b.extType == 2 && (b.reading.ex.classic.pressed & ~0x0800u)) return true;
  return false;
}

void WiiController::StartRumble(u32 pad, f32 on1, f32 off1, f32 on2, f32 off2) {
  // Refused while rumble is not allowed; state 1 makes the next UpdateRumble turn the motor on.
  if (pad >= kSlots || !L().rumbleAllowed) return;
  WiiRumble& r = L().blocks[pad].rumble;
  r.durations[0] = on1;
  r.durations[1] = off1;
  r.durations[2] = on2;
  r.durations[3] = off2;
  r.elapsed = 0.0f;
  r.state = 1;
}

void WiiController::StopRumble(u32 pad) {
  if (pad < kSlots && L().started) StopPattern(pad);
}

void WiiController::SetRumble(u32 pad, bool on) {
  // Drives the motor directly for a slot with code 0; a running pattern changes it again at its
  // next step.
  if (pad < kSlots && L().rumbleAllowed && L().blocks[pad].code == 0) Motor(pad, on);
}

void WiiController::SetGestureParams(u32 pad, const u32 first[10], const u32 second[10], bool remote) {
  if (pad >= kSlots || !first || !second) return;
  f32 a[10], b[10];
  // The u32 arrays are copied bit for bit into floats.
  std::memcpy(a, first, sizeof(a));
  std::memcpy(b, second, sizeof(b));
  PadBlock& block = L().blocks[pad];
  (remote ? block.remoteGesture : block.nunchukGesture).SetParams(a, b);
}

void WiiController::SetHandlers(FrameHandler frame, DisconnectHandler disconnect) {
  L().frameHandler = frame;
  L().disconnectHandler = disconnect;
}

void WiiController::PrintInfo() {
  static const char* const kFormats[13] = {
      "WPAD_FMT_CORE",         "WPAD_FMT_CORE_ACC",          "WPAD_FMT_CORE_ACC_DPD",  "WPAD_FMT_FREESTYLE",
      "WPAD_FMT_FREESTYLE_ACC", "WPAD_FMT_FREESTYLE_ACC_DPD", "WPAD_FMT_CLASSIC",       "WPAD_FMT_CLASSIC_ACC",
      "WPAD_FMT_CLASSIC_ACC_DPD", "WPAD_FMT_CORE_ACC_DPD_FULL", "WPAD_FMT_TRAIN",        "WPAD_FMT_GUITAR",
      "WPAD_FMT_BALANCE_CHECKER"};
  static const char* const kButtons[16] = {
      "[    LEFT   ]", "[   RIGHT   ]", "[    DOWN   ]", "[     UP    ]", "[     +     ]", "[  UNKNOWN  ]",
      "[  UNKNOWN  ]", "[  UNKNOWN  ]", "[     2     ]", "[      1    ]", "[     B     ]", "[     A     ]",
      "[     -     ]", "[      Z    ]", "[     C     ]", "[    HOME   ]"};
  static const char* const kGestures[12] = {
      "[   RIGHT   ]", "[     UP    ]", "[  FORWARD  ]", "[    LEFT   ]", "[   DOWN    ]", "[  BACKWARD ]",
      "[   CCW_X   ]", "[    CW_X   ]", "[   CCW_Y   ]", "[    CW_Y   ]", "[   CCW_Z   ]", "[    CW_Z   ]"};
  LayerState& s = L();
  s32 size[2];
  ScreenSize(size);
  char line[160];
  bool graphsFed = false;
  auto names = [&](s32 x, s32& y, u32 word, const char* const* table, u32 bits) {
    line[0] = '\0';
    u32 onLine = 0;
    for (u32 i = 0; i < bits; ++i) {
      if (!(word & (1u << i))) continue;
      std::strncat(line, table[i], sizeof(line) - std::strlen(line) - 1);
      if (++onLine == 4) {
        Print(x, y, line);
        y += 10;
        line[0] = '\0';
        onLine = 0;
      }
    }
    if (onLine) {
      Print(x, y, line);
      y += 10;
    }
  };
  for (u32 i = 0; i < s.count; ++i) {
    const PadBlock& b = s.blocks[i];
    const s32 x = size[0] / 2 + 10;
    // Each slot starts at height − (i × 5 + 5) × 2: with 480, slot 0 at 470 and slot 1 at 460.
    s32 y = size[1] - static_cast<s32>(i * 5 + 5) * 2;
    if (b.code < 0) {
      std::snprintf(line, sizeof(line), "WiiMote [%d] not connected", static_cast<int>(i));
      Print(x, y, line);
      continue;
    }
    std::snprintf(line, sizeof(line), "WiiMote [%d] connected", static_cast<int>(i));
    Print(x, y, line);
    y += 10;
    const u8 f = b.reading.dataFormat;
    std::snprintf(line, sizeof(line), "Mode %s", f <= 12 ? kFormats[f] : "UNKNOWN!");
    Print(x, y, line);
    y += 10;
    std::snprintf(line, sizeof(line), "Acc:[%.2f %.2f %.2f] Spd:%.2f Val:%.2f", b.reading.acc[0], b.reading.acc[1],
                  b.reading.acc[2], b.reading.accChange, b.reading.accMagnitude);
    Print(x, y, line);
    y += 10;
    if (RWiiMote::FormatHasIR(f)) {
      std::snprintf(line, sizeof(line), "Pointer: [%.2f %.2f] %s", b.reading.pos[0], b.reading.pos[1],
                    b.reading.pointerValid ? "VALID" : "OUT");
      Print(x, y, line);
      y += 10;
      std::snprintf(line, sizeof(line), "MousePointer: [%3d %3d]", static_cast<int>(b.pixel[0]),
                    static_cast<int>(b.pixel[1]));
      Print(x, y, line);
      y += 10;
    }
    Print(x, y, "Buttons:");
    y += 10;
    names(x, y, b.reading.held & 0xFFFF, kButtons, 16);
    // Only the first connected slot feeds the graphs, once per call.
    if (!graphsFed && (s.gestureDebug || s.graphs[0])) {
      FeedGraphs(b);
      graphsFed = true;
    }
    if (s.gestureDebug) {
      Print(x, y, "Gesture:");
      y += 10;
      names(x, y, b.gesture, kGestures, 12);
      const f32* d = b.remoteGesture.LastAcc();
      std::snprintf(line, sizeof(line), "dir_nrm:[%.2f %.2f %.2f]", d[0], d[1], d[2]);
      Print(x, y, line);
      y += 10;
    }
    if (b.extType == 1) {
      const KPADNunchuk& n = b.reading.ex.nunchuk;
      Print(x, y, "Has Nunchuk:");
      y += 10;
      std::snprintf(line, sizeof(line), "Stick:[%.2f %.2f] ", n.stick[0], n.stick[1]);
      Print(x, y, line);
      y += 10;
      std::snprintf(line, sizeof(line), "Acc:[%.2f %.2f %.2f] Spd:%.2f Val:%.2f", n.exAcc[0], n.exAcc[1], n.exAcc[2],
                    n.exAccChange, n.exAccMagnitude);
      Print(x, y, line);
      y += 10;
      if (s.gestureDebug) {
        Print(x, y, "Gesture:");
        y += 10;
        names(x, y, b.exGesture, kGestures, 12);
      }
    }
    // Last, the remote slot's own line: its report mode.
    RWiiMote::Get(i)->PrintInfo(x, y);
  }
  // No remote to feed them: the graphs are hidden.
  if (!graphsFed)
    for (NODE<Sampler>* node : s.graphs)
      if (node) node->data.visible = 0;
}
