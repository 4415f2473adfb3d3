#pragma once
// Where the keyboard table gets the state of the keys.
//
// A source answers, in one snapshot, which of the 396 toolkit key codes
// (wxKeyCode numbering: letters by their upper-case character, Backspace 8,
// Return 13, Space 32, the mouse buttons 301 left, 302 right and 304 middle,
// Shift 306, Alt 307, Control 308, the arrows 314..317, F1..F12 340..351,
// Caps, Num and Scroll Lock 311, 364 and 365) are held now. A lock key reads
// as held while its lock is on or the key is down.
//
// The system source reads the X server: one keymap query and one pointer
// query per snapshot, key codes mapped through a table built once when the
// source opens. Its display is the toolkit's (GDK on X11) when the process
// runs one, else a connection of its own to $DISPLAY. Without any X display
// the source reports nothing held and says so once in the log. A borrowed
// connection (the toolkit's) must stay open while the source is used.
//
// Tests install a scripted source of their own (SetKeyStateSource); the
// installed source is borrowed, never owned, and is used on the GUI thread
// only.
#include <memory>

#include "engine/core/Types.h"

enum : s32 {
  KEY_CODE_COUNT = 396,
  KEY_BACK = 8,
  KEY_RETURN = 13,
  KEY_SPACE = 32,
  KEY_LBUTTON = 301,
  KEY_RBUTTON = 302,
  KEY_MBUTTON = 304,
  KEY_SHIFT = 306,
  KEY_ALT = 307,
  KEY_CONTROL = 308,
  KEY_CAPITAL = 311,
  KEY_LEFT = 314,
  KEY_UP = 315,
  KEY_RIGHT = 316,
  KEY_DOWN = 317,
  KEY_SNAPSHOT = 321,
  KEY_F1 = 340,
  KEY_F2 = 341,
  KEY_F11 = 350,
  KEY_F12 = 351,
  KEY_NUMLOCK = 364,
  KEY_SCROLL = 365
};

class KeyStateSource {
 public:
  virtual ~KeyStateSource() = default;
  // out[k] = 1 while key code k is held, 0 otherwise, for every k below
  // KEY_CODE_COUNT.
  virtual void Snapshot(u8 out[KEY_CODE_COUNT]) = 0;
  // The left mouse button now (honouring swapped buttons).
  virtual bool IsLeftButtonDown() = 0;
};

// The source in use: the installed one, else the system source (opened on
// first use).
KeyStateSource& GetKeyStateSource();
// Installs a source (borrowed); null returns to the system source.
void SetKeyStateSource(KeyStateSource* source);

// A new source reading the X server; display is an Xlib Display* to borrow,
// or null to take the toolkit's or open one. Never null: without a display
// it is a source that reports nothing held.
std::unique_ptr<KeyStateSource> MakeX11KeyStateSource(void* display = nullptr);
// True when the X source can reach a display (for tests and benchmarks that
// need one).
bool X11KeyStateSourceHasDisplay(KeyStateSource& source);
