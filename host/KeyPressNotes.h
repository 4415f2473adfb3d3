#pragma once
// Tells the key table each key press as its event comes, so that a press
// shorter than a frame is not lost between two of the table's once-a-frame
// snapshots (see engine/device/Keyboard.h). Bound to a window, it notes the
// first down event of a key and leaves out the toolkit's auto-repeats (a
// further down event of a key whose up event has not come).
#include <bitset>

#include "engine/device/KeyStateSource.h"

class wxWindow;

class KeyPressNotes {
 public:
  // Binds the window's key and focus events to this (which must outlive the
  // window's events: a member of the window or of its owner).
  void BindTo(wxWindow* window);

 private:
  std::bitset<KEY_CODE_COUNT> m_held;
};
