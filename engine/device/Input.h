#pragma once
// The controller records of the pads.
//
// Until the devices are built, this holds the least the engine core and the
// renderer read: up to four records with the button words of this frame and
// the last, and the pad data whose first two words are two axes. Nothing
// fills them yet except the code that owns the devices (and tests).
#include "engine/core/Types.h"

class Input {
 public:
  enum : s32 { kMaxPads = 4 };
  // Console pad layout bits read by the engine.
  enum : u32 {
    BUTTON_BACK  = 0x4,  // the keyboard's Backspace while no motion remote is linked
    BUTTON_RIGHT = 0x10,
    BUTTON_LEFT  = 0x20,
    BUTTON_UP    = 0x40,
    BUTTON_DOWN  = 0x80
  };

  u32 buttons;          // current button word
  u32 previousButtons;  // the previous frame's button word
  s16 padData[4];       // words 0 and 1: two signed axes

  // Buttons pressed in this frame: (previous XOR current) AND current.
  u32 Pressed() const { return (previousButtons ^ buttons) & buttons; }

  // The record of a pad, null when the index is not below the pad count.
  static Input* Get(s32 pad);
  // Clears the mask in both button words, so that a press is consumed.
  static void ClearButtons(Input* input, u32 mask);
  // Prints the debug block of each connected controller on the debug overlay.
  static void PrintControllerInfo();

  // Number of pads in use (1 at start); clamped to 0 .. kMaxPads.
  static void SetPadCount(s32 count);
  static s32 GetPadCount();
  // Both button words and the pad data of every record to 0.
  static void ResetAll();
};
