/*
 * Keeps one process-wide bitset of held key codes and binds a window's down, up and focus-loss
 * events to it. Only a down event whose bit was clear reaches RKEYBOARD::NotePress; up events and
 * focus loss clear bits, so the next down counts again.
 */
#include "host/KeyPressNotes.h"

#include <bitset>

#include <wx/event.h>
#include <wx/window.h>

#include "engine/device/KeyStateSource.h"
#include "engine/device/Keyboard.h"

namespace {

struct KeyPressState {
  std::bitset<KEY_CODE_COUNT> held;
};

KeyPressState& State() {
  static KeyPressState s;
  return s;
}

bool InTable(int code) { return code >= 0 && code < KEY_CODE_COUNT; }

void OnKeyDown(wxKeyEvent& event) {
  const int code = event.GetKeyCode();
  if (InTable(code)) {
    // Not wxKeyEvent::IsAutoRepeat: the GTK port leaves it unset (garbage).
    auto& held = State().held;
    // A parent window handed the same down event finds the bit already set, so the press is told
    // once.
    const bool again = held.test(static_cast<size_t>(code));
    held.set(static_cast<size_t>(code));
    if (!again) RKEYBOARD::NotePress(code);
  }
  event.Skip();
}

void OnKeyUp(wxKeyEvent& event) {
  const int code = event.GetKeyCode();
  if (InTable(code)) State().held.reset(static_cast<size_t>(code));
  event.Skip();
}

// Up events go to the window that has the focus then.
void OnFocusLost(wxFocusEvent& event) {
  State().held.reset();
  event.Skip();
}

}  // namespace

void TellKeyPresses(wxWindow* window) {
  window->Bind(wxEVT_KEY_DOWN, &OnKeyDown);
  window->Bind(wxEVT_KEY_UP, &OnKeyUp);
  window->Bind(wxEVT_KILL_FOCUS, &OnFocusLost);
}
