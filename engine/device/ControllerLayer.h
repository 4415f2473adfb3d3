#pragma once
// The motion-remote controller layer as the pads see it.
//
// The pads' read callback, when the remote link is on, asks this layer per
// controller slot for its connection codes, its extension and the remote's
// state. No remote is ever linked on this system yet: every connection code
// is -1 (none), no state is offered, and the commands (start, polling,
// rumble, gesture parameters, pointer-stick factor) do nothing. The debug
// print has nothing to show.
#include "engine/core/Types.h"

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

  static void Start(u32 controllerMask, u32 count);
  static void StartPolling();
  static void Update(f32 frameTime);
  static void SetControllerMask(u32 pad, u32 mask);
  static void SetPointerStickFactor(u32 pad, f32 x, f32 y, bool enable);
  // Connection codes: -1 no remote, 0 usable, 1 without the wanted
  // extension, 2 with an extension not accepted. The debounced one decides
  // the pad's connection state; the current one whether the remote is read.
  static s32 GetDebouncedConnection(u32 pad);
  static s32 GetConnection(u32 pad);
  static s32 GetExtensionType(u32 pad);
  // The remote's reading, null when there is none.
  static const WiiRemoteStatus* GetStatus(u32 pad);
  static bool AnyButtonPressed(u32 pad);
  // Pattern: seconds on, off, on, off.
  static void StartRumble(u32 pad, f32 on1, f32 off1, f32 on2, f32 off2);
  static void StopRumble(u32 pad);
  static void SetGestureParams(u32 pad, const u32 first[10], const u32 second[10], bool remote);
  static void PrintInfo();
};
