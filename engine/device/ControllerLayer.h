#pragma once
// The motion-remote controller layer: the game-facing side of the remotes.
//
// One process-wide layer keeps, for each of four controller slots, the
// readings of the frame, a status with the pointer in screen pixels and a
// pointer stick, the connection state with the extension rules of the
// controller mask, shake and tilt gesture words for the remote and the
// Nunchuk, rotation angles and timed rumble patterns. Start and
// StartPolling bring up the controller interface and the poll thread;
// Update reads every slot once per frame on the GUI thread; the pads copy a
// slot's status (see Input).
//
// It runs only when Input::Init is given the remote-link flag. The poll
// thread loops until StopPolling (or Shutdown) stops and joins it.
//
// Threads: the connect and extension callbacks run on the poll thread and
// write the connection-code and device-type tables (atomic words); all the
// rest runs on the GUI thread.
#include "engine/core/Types.h"
#include "engine/device/KPad.h"

// One remote's (or its extension's) reading, as the pads copy it.
struct WiiRemoteStatus {
  u16 buttons;
  f32 pointer[2];       // pixels from the top-left corner, y down
  f32 pointerStick[2];
  f32 acc[3];
  f32 accMagnitude;
  f32 accChange;
  u16 gesture;
  // Nunchuk.
  f32 stick[2];
  f32 exAcc[3];
  f32 exAccMagnitude;
  f32 exAccChange;
  u16 exGesture;
  // The Classic Controller (zero without one).
  KPADClassic classic;
};

// A timed rumble pattern: on, off, on, off (seconds).
struct WiiRumble {
  f32 durations[4];
  u32 state;  // 0 idle, 1 started, 2 first on, 3 first off, 4 second on, 5 done
  f32 elapsed;
  // Advances by the frame time; returns the motor request of this step:
  // 1 on, 0 off, -1 none.
  s32 Step(f32 frameTime);
};

// Shake and tilt gestures from acceleration samples.
class WiiGestureDetector {
 public:
  enum : u16 {
    SHAKE_RIGHT = 0x0001, SHAKE_UP = 0x0002, SHAKE_FORWARD = 0x0004,
    SHAKE_LEFT = 0x0008, SHAKE_DOWN = 0x0010, SHAKE_BACKWARD = 0x0020,
    TILT_CCW_X = 0x0040, TILT_CW_X = 0x0080, TILT_CCW_Y = 0x0100,
    TILT_CW_Y = 0x0200, TILT_CCW_Z = 0x0400, TILT_CW_Z = 0x0800
  };
  WiiGestureDetector() { Reset(); }
  void Reset();
  // Ten parameters for each set; the active set becomes none.
  void SetParams(const f32 a[10], const f32 b[10]);
  // One call per frame over the frame's samples, oldest first; the result
  // is the gesture word reported in this frame.
  u16 Update(const f32 (*samples)[3], u32 count, bool shakeOn, bool tiltOn);
  // The last acceleration turned into angles (degrees): x, y (always 0), z.
  void Rotation(f32 out[3]) const;
  const f32* LastAcc() const { return last; }
  const f32* ShakeValues() const { return shake; }

 private:
  f32 active[10];
  f32 setA[10];
  f32 setB[10];
  u32 selected;
  f32 shake[3];
  f32 last[3];
  f32 change[3];
  f32 accum[3];
  f32 peak;
  u32 tiltActive;
  u32 shakeCode, shakeAge;
  u32 tiltCode, tiltAge;
};

// What the layer needs of the screen and the debug text (installed by the
// host; defaults: a 640 x 480 screen, no text). The remote slots print
// their own debug line through the same hooks.
struct ControllerLayerHooks {
  void (*logicalScreenSize)(s32 size[2]);
  void (*printAt)(s32 x, s32 y, const char* text);
};

// One slot's block, as a handle (valid for the life of the process).
class WiiPadData {
 public:
  explicit WiiPadData(u32 slot) : m_slot(slot < 4 ? slot : 3) {}
  u32 GetSlot() const { return m_slot; }
  // The debounced connection code (WiiController::GetDebouncedConnection).
  s32 GetConnectionCode() const;
  // Takes the pointer where it is now (in the 0..1 units of the screen the
  // corners are in, before calibration) as the lower (0) or the upper (1)
  // calibration corner; the corners are then ordered per axis so that the
  // upper one is not below the lower one. Afterwards a pointer at the lower
  // corner maps to the pointer area's low edge, at the upper one to its high
  // edge.
  void SetCorner(u32 which);
  // min x, min y, max x, max y (defaults 0, 0, 1, 1).
  void GetCorners(f32 out[4]) const;
  void ResetCorners();
  const WiiRemoteStatus* GetStatus() const;

 private:
  u32 m_slot;
};

class WiiController {
 public:
  enum : s32 { CONNECTION_NONE = -1 };
  enum : s32 {
    EXT_NONE = 0,
    EXT_NUNCHUK = 1,
    EXT_CLASSIC = 2,
    EXT_BALANCE_BOARD = 3,
    EXT_MASTER = 16,
    EXT_GUITAR = 17
  };
  typedef void (*FrameHandler)(const WiiRemoteStatus* status);
  typedef void (*DisconnectHandler)(u32 slot);

  static void Start(u32 controllerMask, u32 count);
  static WiiPadData GetPadData(u32 pad) { return WiiPadData(pad); }
  static void StartPolling();
  // Stops and joins the poll thread.
  static void StopPolling();
  // Stops polling, closes every remote, shuts the interface down and
  // returns the layer to its state at start.
  static void Shutdown();
  static bool IsStarted();
  static void Update(f32 frameTime);
  static void SetControllerMask(u32 pad, u32 mask);
  static u32 GetControllerMask(u32 pad);
  // Edges in (0, 0.5]; others are reported and clamped into it.
  static void SetPointerStickInfo(u32 pad, f32 edgeX, f32 edgeY);
  // Factors in [0.1, 1.0]; others are reported and clamped into it. Twice
  // each factor is stored.
  static void SetPointerStickFactor(u32 pad, f32 x, f32 y, bool enable);
  // One frame of the pointer stick from the smoothed pointer (0..1 of the
  // pointer area): (0, 0) while the hold timer runs (a pointer inside the
  // inner box ends it); in the band between the area's border and the
  // inner box, the depth into the band over the edge times the factor.
  static void StepPointerStick(u32 pad, const f32 smoothed[2], f32 frameTime, f32 out[2]);
  static void ResetHoldTimer(u32 pad);
  static void ResetHoldTimers();
  // Connection codes: -1 no remote, 0 usable, 1 without the wanted
  // extension, 2 with an extension not accepted. The debounced one decides
  // the pad's connection state; the current one whether the remote is read.
  static s32 GetDebouncedConnection(u32 pad);
  static s32 GetConnection(u32 pad);
  static s32 GetExtensionType(u32 pad);
  // The remote's reading, null when there is none.
  static const WiiRemoteStatus* GetStatus(u32 pad);
  // The newest reading of the slot, null outside 0..3.
  static const KPADReading* GetReading(u32 pad);
  static bool AnyButtonPressed(u32 pad);
  static bool HasNunchuk(u32 pad);
  static bool HasClassic(u32 pad);
  static bool IsExtensionAccepted(u32 pad, u32 deviceType);
  static bool HasFeature(u32 pad, u32 bits);
  static bool IsPressed(const KPADReading& reading);
  static bool IsConnected(u32 pad);
  static bool IsConnectedGood(u32 pad);
  static u32 GetCount();
  // 1 / the frame time of the last update (0 while the frame time is 0).
  static f32 GetInvFrameTime();
  // The buttons that IsPressed tests (0x10 at start), and the buttons whose
  // press toggles the gesture debug display (none at start).
  static void SetPressMask(u32 mask);
  static void SetDebugToggleMask(u32 mask);
  static void SetGestureDebug(bool on);
  static bool IsGestureDebug();
  // Pointer areas per slot {min x, min y, max x, max y, centre x, centre y}
  // in 0..1 screen units. Layout 0 (at start): every slot the whole screen;
  // 1: slot 0 the top half, slot 1 the bottom half; 2: slot 0 the left
  // half, slot 1 the right half; 3: slots 0 and 1 the top quarters, slot 2
  // (0.25, 0.5, 0.75, 1); 4: the four quarters in reading order. Slots not
  // named get the whole screen. Other layouts are refused (false).
  static bool SetPointerLayout(u32 layout);
  static u32 GetPointerLayout();
  static void GetPointerArea(u32 pad, f32 out[6]);
  // The slot whose pointer is taken as it is, unsmoothed and uncalibrated
  // (-1: none, the start).
  static void SetMousePointerSlot(s32 pad);
  // Pattern: seconds on, off, on, off.
  static void StartRumble(u32 pad, f32 on1, f32 off1, f32 on2, f32 off2);
  static void StopRumble(u32 pad);
  static void SetRumble(u32 pad, bool on);
  static void SetGestureParams(u32 pad, const u32 first[10], const u32 second[10], bool remote);
  static void SetHandlers(FrameHandler frame, DisconnectHandler disconnect);
  // The debug block of each slot below the count; with the gesture debug
  // display on, the six gesture graphs ("rot x", "rot y", "rot z" over
  // +-pi, "gX", "gY", "gZ" over +-3, 60 samples each) of the first
  // connected remote are fed and shown with the engine's sampler graphs.
  static void PrintInfo();
  static void SetHooks(const ControllerLayerHooks* hooks);

  // The callbacks the controller interface calls (poll thread).
  static void ConnectCallback(s32 slot, s32 reason);
  static void ExtCallback(s32 slot, s32 deviceType);
};
