#pragma once
// The controller records of the pads.
//
// Up to four pads, one per controller slot, each an Input record holding
// the state of this frame (current), of the frame before (previous) and the
// freshly read state (raw). A press edge is current AND (previous XOR
// current); a release edge is previous AND (previous XOR current).
//
// Each pad is read from thirteen keys of the keyboard table (RKEYBOARD) and
// the touch point of the previous frame (RTouch). With the remote link on
// (init flag 0x400000, which the game never sets) Input::Init starts the
// controller layer and its poll thread over the motion remotes on the HID
// bus (ControllerLayer.h, MotionRemote.h): a pad whose remote is connected
// takes the remote's buttons, pointer, pointer stick, motion and gestures
// (and, with a Nunchuk, its stick, motion and gestures); a pad without one
// keeps the keyboard's result and shows the connection state. Any other
// extension (a Classic Controller, a guitar, a train controller, a Balance
// Board) leaves the pad the remote's part; the extension's own buttons,
// sticks, levers and weights are in the controller layer's reading (a
// Classic's in its status too). Once per frame
// Input::UpdateAll reads the keyboard, every pad and the motion sensor;
// while the window is inactive Input::FlushAll runs instead, so no edges
// appear when it comes back and no press event that went to the window
// taking the focus is waited for (RTouch::ForgetOwedPresses).
//
// The records are public: the engine and the game read their fields
// directly. The array of pads and the link flag are process-wide; GUI thread
// only.
#include "engine/core/Types.h"

// One pad's state at one moment. All fields start at zero.
struct PadStatus {
  s16 x, y;  // touch point (centred, y up; 32767 none) or the remote's pointer
  f32 stick[2];
  f32 stick2[2];
  f32 stick3[2];
  f32 acc[3];
  f32 accMagnitude;
  f32 accChange;
  u16 gesture;
  f32 exAcc[3];
  f32 exAccMagnitude;
  f32 exAccChange;
  u16 exGesture;
  u32 buttons;
  u8 rumble;  // play the rumble pattern once
};

class Input {
 public:
  typedef void (*ReadCallback)(Input* pad);

  enum : s32 { kMaxPads = 4 };
  // The button word from the keyboard: the handheld pad's layout.
  enum : u32 {
    BUTTON_A      = 0x0001,  // Z
    BUTTON_B      = 0x0002,  // X
    BUTTON_BACK   = 0x0004,  // Backspace (Select)
    BUTTON_START  = 0x0008,  // Return
    BUTTON_RIGHT  = 0x0010,
    BUTTON_LEFT   = 0x0020,
    BUTTON_UP     = 0x0040,
    BUTTON_DOWN   = 0x0080,
    BUTTON_R      = 0x0100,  // S
    BUTTON_L      = 0x0200,  // A
    BUTTON_X      = 0x0400,  // C
    BUTTON_Y      = 0x0800,  // V
    BUTTON_DEBUG  = 0x8000,  // F11
    BUTTON_REPEAT = 0x03F0   // the bits that auto-repeat
  };
  // Init flags.
  enum : u32 {
    FLAG_NUNCHUK = 0x1,
    FLAG_CLASSIC = 0x2,
    FLAG_RUMBLE = 0x20000,
    FLAG_POINTER = 0x40000,
    FLAG_CLASSIC_RUMBLE = 0x80000,
    FLAG_CLASSIC_POINTER = 0x100000,
    FLAG_PASS_8000 = 0x200000,
    FLAG_REMOTE_LINK = 0x400000
  };
  // Connection states.
  enum : u32 { CONNECTED = 0, NO_REMOTE = 1, MISSING_EXTENSION = 2, REFUSED_EXTENSION = 3 };

  PadStatus* readTarget;  // this record's raw
  u32 flags;
  u32 connection;
  u32 padIndex;
  ReadCallback readCallback;
  PadStatus current;
  PadStatus previous;
  PadStatus raw;
  const u32* defaultRemap;  // borrowed; null: none
  u32* remap;               // borrowed; null: no remapping
  u16 remapCount;
  f32 repeatTimer;

  // Buttons pressed in this frame.
  u32 Pressed() const { return current.buttons & (previous.buttons ^ current.buttons); }
  u32 Released() const { return previous.buttons & (previous.buttons ^ current.buttons); }

  // Sets the link flag from bit 22; with count at most 4 starts the
  // keyboard, the touch point and the motion sensor and makes count pads.
  static void Init(u32 flags, u32 count);
  static void UpdateAll();
  static void Update(Input* pad);
  static void SetReadCallback(Input* pad, ReadCallback callback);
  static PadStatus* GetStatus(Input* pad);
  static void Read(Input* pad);
  static void Flush(Input* pad);
  static void FlushAll();
  // The pad of that index, null unless 0 <= index < count.
  static Input* Get(s32 index);
  static s32 GetCount();
  static void Shutdown();
  static void SetFlags(Input* pad, u32 flags);
  // Clears the mask in both button words, so that a press is consumed.
  static void ClearButtons(Input* pad, u32 mask);
  static bool AnyKeyPressed(Input* pad);
  // Borrows the remap tables (count entries each; either may be null).
  static void SetRemapTables(Input* pad, const u32* defaults, u32* active, u16 count);
  static void RestoreRemap(Input* pad);
  // Entry i of the remap table is the mask that raw button bit i becomes;
  // only x and y are kept besides. raw's buttons are consumed.
  static PadStatus Remap(Input* pad);
  static void StopRumbleAll();
  static void SetGestureParams(Input* pad, const u32 first[10], const u32 second[10], bool remote);
  // Prints the debug block of each connected controller on the debug overlay.
  static void PrintControllerInfo();
  static bool IsRemoteLinkOn();
};

// The controller mask of the controller layer made from init flags.
u32 ToControllerMask(u32 flags);
// The read callback of every pad: keyboard and touch point, then the remote.
void PadReadCB(Input* pad);
// The keyboard's part of a read: buttons from the keyboard table (0 while it
// is disabled) and x, y from the touch point.
void UpdateKeyboard(PadStatus* status);
