#include "host/KeyPressNotes.h"

#include <wx/event.h>
#include <wx/window.h>

#include "engine/device/Keyboard.h"

namespace {

bool InTable(int code) { return code >= 0 && code < KEY_CODE_COUNT; }

}  // namespace

void KeyPressNotes::BindTo(wxWindow* window) {
  window->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    if (InTable(code)) {
      // Not wxKeyEvent::IsAutoRepeat: the GTK port leaves it unset (garbage).
      const bool repeat = m_held.test(static_cast<size_t>(code));
      m_held.set(static_cast<size_t>(code));
      if (!repeat) RKEYBOARD::NotePress(code);
    }
    event.Skip();
  });
  window->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    if (InTable(code)) m_held.reset(static_cast<size_t>(code));
    event.Skip();
  });
  // Up events go to the window that has the focus then.
  window->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    m_held.reset();
    event.Skip();
  });
}
