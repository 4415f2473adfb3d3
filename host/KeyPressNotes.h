#pragma once
// Tells the key table each key press as its event comes, so that a press
// shorter than a frame is not lost between two of the table's once-a-frame
// snapshots (see engine/device/Keyboard.h). The first down event of a key is
// told; the toolkit's auto-repeats (a further down event of a key whose up
// event has not come) are left out, and so is the same event seen again by
// a parent window (GTK hands an unhandled key event on to the parent). The
// keys held are one process-wide set, GUI thread only.
class wxWindow;

// Binds the window's key and focus events to the key table.
void TellKeyPresses(wxWindow* window);
