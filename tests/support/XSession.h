#pragma once
// A private X display for tests that drive whole programs: a virtual X
// server (Xvfb, 1280x1024x24) with the window manager openbox, so a shown
// frame is active and focused at once. Our input helper sends keys and mouse
// buttons through the XTest extension, as the toolkit's action simulator
// does: keys go to the window that has the focus, the mouse to the screen
// point it is moved to. The test finds windows by their titles, maps points
// of their client areas to the screen and reads the screen's pixels.
//
// openbox runs with a configuration of ours: it focuses new windows and
// binds one key, Alt+F4 to close the active window (its default binding of
// Print would take that key from the programs under test).
// Both servers are started by the constructor and killed by the destructor.
// Nothing here touches the display the test program itself runs on.
#include <cstdint>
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

  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
  };
  // The client area of the viewable top-level window of that title (without
  // the window manager's frame), in screen coordinates; false when none.
  bool ClientArea(const std::string& title, Rect* area);
  // The screen point of a point of that window's client area.
  bool ClientPoint(const std::string& title, int x, int y, int* screenX, int* screenY);

  // Mouse input, in screen coordinates; buttons 1 (left), 2, 3 (right). A
  // click moves the pointer to the point, then presses and releases there.
  bool MoveMouse(int x, int y);
  bool Click(int x, int y, int button = 1);
  bool RightClick(int x, int y) { return Click(x, y, 3); }
  // Presses at the first point, moves there to the second in steps, releases.
  bool Drag(int fromX, int fromY, int toX, int toY, int button = 1);
  // Presses or releases a mouse button where the pointer is.
  bool PressMouse(int button = 1) { return Button(button, true); }
  bool ReleaseMouse(int button = 1) { return Button(button, false); }

  // The game's screen. The host window shows the logical game screen
  // (640 x 480) in its GL view, the largest viewable window inside the
  // window of that title, scaled by the smaller of the view's two ratios and
  // centred in it. GameView finds the view (screen coordinates);
  // MapGamePoint takes a point of the game screen to the screen pixel that
  // shows the middle of it.
  bool GameView(const std::string& title, Rect* view);
  static void MapGamePoint(const Rect& view, int gameX, int gameY, int* screenX, int* screenY,
                           int gameWidth = 640, int gameHeight = 480);
  // Moves to, taps (press, hold, release) and drags between points of the
  // game screen of the window of that title; false when it has no view.
  bool MoveToGame(const std::string& title, int gameX, int gameY);
  bool TapGame(const std::string& title, int gameX, int gameY, int holdMs = 120);
  bool DragGame(const std::string& title, int fromX, int fromY, int toX, int toY, int steps = 10);

  // Waits up to timeoutMs until a pop-up (a viewable override-redirect
  // window, as the toolkit's menus are) is shown (or, shown false, none is).
  bool WaitForPopup(bool shown, int timeoutMs);
  // Types printable ASCII text as key presses, with Shift where the keyboard
  // map puts the character on a shifted level.
  bool TypeText(const std::string& text);

  // The pixels of a rectangle of the screen, row by row, as 0xRRGGBB.
  bool Capture(const Rect& area, std::vector<uint32_t>* pixels);

 private:
  TempDir m_folder;
  Spawned m_server;
  Spawned m_wm;
  unsigned long ActiveWindow();
  unsigned long FindTitled(const std::string& title);
  bool Button(int button, bool down);

  _XDisplay* m_display = nullptr;
  std::string m_name;
  std::string m_error;
};
