#pragma once
// A private X display for tests that drive whole programs: a virtual X
// server (Xvfb, 1280x1024x24) with the window manager openbox, so a shown
// frame is active and focused at once. Our input helper sends keys through
// the XTest extension, as the toolkit's action simulator does, to the window
// that has the focus; the test also finds windows by their titles.
//
// openbox runs with a configuration of ours: it focuses new windows and
// binds one key, Alt+F4 to close the active window (its default binding of
// Print would take that key from the programs under test).
// Both servers are started by the constructor and killed by the destructor.
// Nothing here touches the display the test program itself runs on.
#include <string>
#include <vector>

#include "tests/support/Spawn.h"
#include "tests/support/TempDir.h"

struct _XDisplay;

class XSession {
 public:
  XSession();
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // False when either server could not be started (the reason in Error()).
  bool Ok() const { return m_display != nullptr; }
  const std::string& Error() const { return m_error; }
  // ":N", for the DISPLAY of the programs under test.
  const std::string& Name() const { return m_name; }

  // Presses and releases a key (an X keysym name such as "Print", "Return",
  // "F4"), with the modifiers held around it ("Alt_L", "Control_L"); the key
  // stays down for holdMs (a program that polls the keyboard every frame
  // sees it in a few frames, and no auto-repeat yet).
  bool SendKey(const char* key, const std::vector<const char*>& modifiers = {}, int holdMs = 60);
  // The titles of the viewable top-level windows of the clients.
  std::vector<std::string> WindowTitles();
  // Waits up to timeoutMs for a viewable window of that exact title.
  bool WaitForTitle(const std::string& title, int timeoutMs);
  // The title of the active client window ("" for none).
  std::string FocusedTitle();
  // Waits up to timeoutMs for a focused window of that title.
  bool WaitForFocus(const std::string& title, int timeoutMs);
  // The size of the active client window (its client area, without the
  // window manager's frame); false when none is active.
  bool FocusedSize(int* width, int* height);
  // The size of the display's screen.
  bool ScreenSize(int* width, int* height);

 private:
  TempDir m_folder;
  Spawned m_server;
  Spawned m_wm;
  unsigned long ActiveWindow();

  _XDisplay* m_display = nullptr;
  std::string m_name;
  std::string m_error;
};
