#pragma once
// The touch point and the motion sensor, both made from the mouse.
//
// RTouch turns the cursor over the touch screen's view into a touch point
// relative to the screen centre (x right, y up; 32767 for none) with a
// pressed state (left button), the previous update's state and a double-tap
// bit (a press at most 0.3 s of game time after the previous press). The
// host feeds it once per frame, in the view frame of the screen that takes
// pointer input; pads read it one frame later (Input::UpdateAll runs first).
//
// RMotion turns the touch point, while pressed, into tilt angles and an
// acceleration vector; Input::UpdateAll updates it after the pads.
//
// The state queries hold only on the touch screen while no process change
// runs there. The device layer cannot see the process slots, so it asks
// through TouchHooks, which the host installs at start-up; without hooks
// screen 0 takes touch, nothing ever changes process, and the screen sizes
// are the platform's logical sizes. Both modules are process-wide, GUI thread
// only.
#include "engine/core/Types.h"

struct RTouchPos {
  s32 x;
  s32 y;
};

// Questions the touch module asks the layers above.
struct TouchHooks {
  // Whether the screen whose process runs now takes pointer input.
  bool (*currentScreenTakesTouch)();
  // Whether no process change is under way on the current screen.
  bool (*processIdle)();
  // The drawn screen's size, which centres the cursor position.
  void (*screenSize)(s32 size[2]);
  // The logical screen size, which scales tilt and acceleration.
  void (*logicalSize)(s32 size[2]);
};

class RTouch {
 public:
  enum : s32 { NONE = 32767 };
  enum : u8 { FLAG_PRESSED = 0x01, FLAG_DOUBLE_TAP = 0x10 };

  // Installs the hooks (borrowed; null members keep the defaults); null
  // removes them all.
  static void SetHooks(const TouchHooks* hooks);

  // Both points none, pick distance reset, pointer mode on, flags 0, the
  // last press at game time 0.
  static void Init();
  // As Init, leaving the pointer mode.
  static void Clear();
  // One update from the cursor position p in the touch screen's view, in
  // pixels from its top-left corner. The left button comes from the
  // key-state source, or is given.
  //
  // The button is sampled once a frame, so a click whose press and release
  // both fall between two samples (a frame longer than the click, as on a
  // loaded machine) would not be seen. The host tells each press of the
  // left button as its event comes (NotePress): an update that samples the
  // button up while a told press has not been shown reads pressed, and the
  // next one reads the release. A press the sample showed before its event
  // was told is not shown again when the event comes, however many updates
  // later; at most one press waits to be shown (see NotedPress.h).
  static void UpdateFromMouse(const s32 p[2]);
  static void UpdateFromMouse(const s32 p[2], bool leftDown);
  static void NotePress();
  // Presses the samples showed whose events have not come are not waited
  // for: input is not taken now (Input::FlushAll), the window that took the
  // focus took their events. A told press still waits to be shown.
  static void ForgetOwedPresses();

  static s32 GetPos(RTouchPos* out);
  static s32 GetPrevPos(RTouchPos* out);
  static s32 GetX();
  static s32 GetY();
  static s32 GetPrevX();
  static s32 GetPrevY();
  static void GetRawPos(RTouchPos* out);
  static bool IsValid(const RTouchPos& pos);

  static bool IsTouching();
  static bool WasTouching();
  static bool IsPressed();
  static bool IsReleased();
  static bool IsDoubleTap();

  // The menu actor's nearest 3D hit so far, reset by every update.
  static f32 GetPickDistance();
  static void SetPickDistance(f32 distance);

  // The touch screen taking input now with no process change running.
  static bool IsTouchScreen();
  // The flag bytes of this and of the previous update.
  static u8 GetFlags();
  static u8 GetPrevFlags();

  static void Shutdown();
};

class RMotion {
 public:
  enum : u8 { SENSOR_ACC = 0x01, SENSOR_GYRO = 0x02, SENSOR_TILT = 0x04 };
  enum : u32 { MIN_SAMPLE_RATE = 0, MAX_SAMPLE_RATE = 0x1F000000 };

  static bool Init(u8 sensors, u32 sampleRate);
  static void Update();
  static void Reset();
  static void EnableTilt();
  static void DisableTilt();
  static void EnableAcc();
  static void DisableAcc();
  static u32 IsTiltEnabled();
  static u32 IsAccEnabled();
  static void GetTilt(f32 out[3]);
  static f32 GetTiltX();
  static f32 GetTiltY();
  static void GetAcc(f32 out[3]);
  static void SetTiltSampleRate(u32 rate);
  static void SetAccSampleRate(u32 rate);
  static u32 GetTiltSampleRate();
  static u32 GetAccSampleRate();
  static u32 GetMinSampleRate() { return MIN_SAMPLE_RATE; }
  static u32 GetMaxSampleRate() { return MAX_SAMPLE_RATE; }
  static void Disable();
  static void Shutdown();
};
