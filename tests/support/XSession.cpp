/*
 * Runs a private X session for tests that need a display. The constructor starts Xvfb, reads the
 * display number it chose, opens a connection, starts openbox with a written config and waits
 * until openbox owns the window manager selection. A failed step stores a reason in m_error and
 * leaves m_display null, so the methods that query or drive the display then give false, 0 or
 * empty results. Input is faked through XTest and pushed out with XSync, with short sleeps so the
 * client takes events in order. Window queries walk the tree from the root, reading titles or
 * _NET_ACTIVE_WINDOW. The destructor closes the connection, then kills openbox, then the server.
 */
#include "tests/support/XSession.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Prefers the UTF-8 _NET_WM_NAME property and falls back to WM_NAME through XFetchName. The result
// is empty when the window has neither.
std::string TitleOf(Display* d, Window w) {
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
      data && count > 0) {
    title.assign(reinterpret_cast<char*>(data), count);
  } else {
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
      title = name;
      XFree(name);
    }
  }
  // Freed here for both branches, since the property call can return data even when count is 0.
  if (data) XFree(data);
  return title;
}

// Every viewable window below w that carries a title (the clients' frames
// live below the window manager's decorations).
void CollectTitles(Display* d, Window w, std::vector<std::string>& out) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  // Depth first: an unviewable child is skipped together with everything below it.
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    const std::string title = TitleOf(d, children[i]);
    if (!title.empty()) out.push_back(title);
    CollectTitles(d, children[i], out);
  }
  if (children) XFree(children);
}

// The first viewable window below w (depth first) of that title.
Window FindTitledBelow(Display* d, Window w, const std::string& title) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  // The search stops at the first match in tree order, so of two windows with one title the
  // earlier wins.
  for (unsigned int i = 0; i < n && !found; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    if (TitleOf(d, children[i]) == title)
      found = children[i];
    else
      found = FindTitledBelow(d, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

// The display number Xvfb chose, read from the descriptor it writes it to.
std::string ReadDisplayNumber(int fd, int timeoutMs) {
  std::string text;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char buf[32];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.find('\n') != std::string::npos) break;
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

XSession::XSession() {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    m_error = "no pipe";
    return;
  }
  // Xvfb writes the number of the display it opened to descriptor 3.
  const std::string fdWord = "3";
  // -displayfd lets Xvfb pick a free display number and write it out. -noreset keeps the server
  // from resetting when its last client disconnects.
  std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", fdWord, "-screen", "0", "1280x1024x24",
                                   "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argp;
  for (std::string& a : args) argp.push_back(&a[0]);
  argp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The pipe's write end becomes descriptor 3 in the child, where -displayfd points.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Started through the spawner so that it is killed and reaped with us.
  extern char** environ;
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (rc != 0) {
    ::close(pipeFds[0]);
    m_error = "cannot start Xvfb";
    return;
  }
  // Adopting right away means every failure path below still has the server killed by the
  // destructor.
  m_server.Adopt(pid);
  const std::string number = ReadDisplayNumber(pipeFds[0], 10000);
  ::close(pipeFds[0]);
  if (number.empty()) {
    m_error = "Xvfb gave no display";
    return;
  }
  m_name = ":" + number;
  Display* d = nullptr;
  // Up to 200 tries 10 ms apart, about 2 s, while the server starts accepting connections.
  for (int i = 0; i < 200 && !d; ++i) {
    d = XOpenDisplay(m_name.c_str());
    if (!d) Sleep(10);
  }
  if (!d) {
    m_error = "cannot open " + m_name;
    return;
  }
  // The server repeats no key: a key a test holds (Print for a screenshot)
  // is one press however long a busy machine stretches the hold.
  XAutoRepeatOff(d);
  XSync(d, False);
  // The config focuses new windows, turns off focus-follows-mouse and binds Alt+F4 to close.
  m_folder.WriteText("rc.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                     "  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>\n"
                     "  <keyboard><keybind key=\"A-F4\"><action name=\"Close\"/></keybind></keyboard>\n"
                     "  <mouse/>\n"
                     "</openbox_config>\n");
  if (!m_wm.Start({"/usr/bin/openbox", "--sm-disable", "--config-file", m_folder.At("rc.xml")}, "",
                  {"DISPLAY=" + m_name}, "", "")) {
    // m_display is not set yet, so the destructor would not close this connection.
    XCloseDisplay(d);
    m_error = "cannot start openbox";
    return;
  }
  // openbox owns the window manager selection once it runs.
  const Atom wmSelection = XInternAtom(d, "WM_S0", False);
  // Waits up to 500 × 10 ms, about 5 s.
  for (int i = 0; i < 500 && XGetSelectionOwner(d, wmSelection) == None; ++i) Sleep(10);
  if (XGetSelectionOwner(d, wmSelection) == None) {
    XCloseDisplay(d);
    m_error = "openbox did not start";
    return;
  }
  m_display = d;
}

XSession::~XSession() {
  if (m_display) XCloseDisplay(m_display);
  m_wm.Kill();
  m_server.Kill();
}

// Any unknown key or modifier name returns false before an event is sent. Modifiers go down in
// order, then the key. After holdMs the key goes up, then the modifiers in reverse order.
bool XSession::SendKey(const char* key, const std::vector<const char*>& modifiers, int holdMs) {
  if (!m_display) return false;
  std::vector<KeyCode> held;
  for (const char* m : modifiers) {
    const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(m));
    if (!code) return false;
    held.push_back(code);
  }
  const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(key));
  if (!code) return false;
  for (KeyCode c : held) XTestFakeKeyEvent(m_display, c, True, CurrentTime);
  XTestFakeKeyEvent(m_display, code, True, CurrentTime);
  XFlush(m_display);
  Sleep(holdMs);
  XTestFakeKeyEvent(m_display, code, False, CurrentTime);
  for (auto it = held.rbegin(); it != held.rend(); ++it) XTestFakeKeyEvent(m_display, *it, False, CurrentTime);
  XSync(m_display, False);
  return true;
}

std::vector<std::string> XSession::WindowTitles() {
  std::vector<std::string> titles;
  if (m_display) CollectTitles(m_display, DefaultRootWindow(m_display), titles);
  return titles;
}

bool XSession::WaitForTitle(const std::string& title, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    // The do-while checks at least once, even with a time limit of 0, and polls every 20 ms.
    for (const std::string& t : WindowTitles())
      if (t == title) return true;
    Sleep(20);
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

unsigned long XSession::ActiveWindow() {
  if (!m_display) return 0;
  // The window manager names the active client on the root window (none
  // while only its own windows hold the focus).
  const Atom active = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window window = 0;
  // Format-32 property data comes back as longs, so a single item is read as one long.
  if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), active, 0, 1, False, XA_WINDOW, &type, &format,
                         &count, &after, &data) == Success &&
      data && count == 1 && format == 32)
    window = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return window;
}

std::string XSession::FocusedTitle() {
  const Window window = ActiveWindow();
  return window ? TitleOf(m_display, window) : std::string();
}

bool XSession::FocusedSize(int* width, int* height) {
  const Window window = ActiveWindow();
  Window root = 0;
  int x = 0, y = 0;
  unsigned int w = 0, h = 0, border = 0, depth = 0;
  // The size is that of the window the manager names active, without its border.
  if (!window || !XGetGeometry(m_display, window, &root, &x, &y, &w, &h, &border, &depth)) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

bool XSession::ScreenSize(int* width, int* height) {
  if (!m_display) return false;
  *width = DisplayWidth(m_display, DefaultScreen(m_display));
  *height = DisplayHeight(m_display, DefaultScreen(m_display));
  return true;
}

bool XSession::WaitForFocus(const std::string& title, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    if (FocusedTitle() == title) return true;
    Sleep(20);
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

unsigned long XSession::FindTitled(const std::string& title) {
  return m_display ? FindTitledBelow(m_display, DefaultRootWindow(m_display), title) : 0;
}

// The position comes from mapping the window's (0, 0) to root coordinates and the size from its
// attributes, so the border and the manager's frame are left out.
bool XSession::ClientArea(const std::string& title, Rect* area) {
  const Window window = FindTitled(title);
  if (!window) return false;
  XWindowAttributes a;
  Window child = 0;
  int x = 0, y = 0;
  if (!XGetWindowAttributes(m_display, window, &a) ||
      !XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child))
    return false;
  area->x = x;
  area->y = y;
  area->width = a.width;
  area->height = a.height;
  return true;
}

bool XSession::ClientPoint(const std::string& title, int x, int y, int* screenX, int* screenY) {
  Rect area;
  if (!ClientArea(title, &area)) return false;
  *screenX = area.x + x;
  *screenY = area.y + y;
  return true;
}

bool XSession::MoveMouse(int x, int y) {
  if (!m_display) return false;
  XTestFakeMotionEvent(m_display, DefaultScreen(m_display), x, y, CurrentTime);
  XSync(m_display, False);
  // The toolkit sees the pointer arrive before a button goes down.
  Sleep(30);
  return true;
}

bool XSession::Button(int button, bool down) {
  // Only buttons 1 to 5 are accepted.
  if (!m_display || button < 1 || button > 5) return false;
  XTestFakeButtonEvent(m_display, static_cast<unsigned int>(button), down ? True : False, CurrentTime);
  XSync(m_display, False);
  return true;
}

bool XSession::Click(int x, int y, int button) {
  if (!MoveMouse(x, y) || !Button(button, true)) return false;
  // The 40 ms between press and release lets the client see a distinct press.
  Sleep(40);
  return Button(button, false);
}

bool XSession::Drag(int fromX, int fromY, int toX, int toY, int button) {
  if (!MoveMouse(fromX, fromY) || !Button(button, true)) return false;
  const int steps = 10;
  // Ten equal integer steps, the last one landing exactly on the target: from 0 to 100 the pointer
  // visits 10, 20, ..., 100.
  for (int i = 1; i <= steps; ++i) {
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), fromX + (toX - fromX) * i / steps,
                         fromY + (toY - fromY) * i / steps, CurrentTime);
    XSync(m_display, False);
    Sleep(20);
  }
  return Button(button, false);
}

bool XSession::TypeText(const std::string& text) {
  if (!m_display) return false;
  const KeyCode shift = XKeysymToKeycode(m_display, XK_Shift_L);
  for (char c : text) {
    // The keysyms of printable ASCII are the characters' own codes.
    if (c < 0x20 || c > 0x7E) return false;
    const KeySym sym = static_cast<KeySym>(c);
    const KeyCode code = XKeysymToKeycode(m_display, sym);
    if (!code) return false;
    // Shift is needed when the keycode's unshifted keysym differs: 'A' shares a key with 'a', so
    // Shift is held for it.
    const bool shifted = XkbKeycodeToKeysym(m_display, code, 0, 0) != sym;
    if (shifted) XTestFakeKeyEvent(m_display, shift, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XSync(m_display, False);
    Sleep(15);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(m_display, shift, False, CurrentTime);
    XSync(m_display, False);
    Sleep(15);
  }
  return true;
}

// Reads the area from the root window into row-major pixels masked to their low 24 bits. In a
// 10-wide area, pixel (2, 1) lands at index 12.
bool XSession::Capture(const Rect& area, std::vector<uint32_t>* pixels) {
  if (!m_display || area.width <= 0 || area.height <= 0) return false;
  XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), area.x, area.y,
                            static_cast<unsigned int>(area.width), static_cast<unsigned int>(area.height), AllPlanes,
                            ZPixmap);
  if (!image) return false;
  pixels->resize(static_cast<size_t>(area.width) * static_cast<size_t>(area.height));
  for (int y = 0; y < area.height; ++y)
    for (int x = 0; x < area.width; ++x)
      (*pixels)[static_cast<size_t>(y) * static_cast<size_t>(area.width) + static_cast<size_t>(x)] =
          static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
  XDestroyImage(image);
  return true;
}

// Only direct children of the root count. A popup is a viewable override-redirect window of at
// least 20 × 20. The method returns true as soon as whether one is present matches `shown`.
bool XSession::WaitForPopup(bool shown, int timeoutMs) {
  if (!m_display) return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  do {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    bool found = false;
    if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &n)) {
      for (unsigned int i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        // Tiny ones are the toolkit's own helpers, never menus.
        found = XGetWindowAttributes(m_display, children[i], &a) && a.map_state == IsViewable &&
                a.override_redirect && a.width >= 20 && a.height >= 20;
      }
      if (children) XFree(children);
    }
    if (found == shown) return true;
    Sleep(20);
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

namespace {

// The largest viewable input-output window below w.
void LargestBelow(Display* d, Window w, Window* best, long* bestArea) {
  // Only a strictly larger area replaces the best, so on ties the first window in depth-first
  // order wins. InputOnly windows are skipped together with their subtrees.
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.c_class != InputOutput)
      continue;
    const long area = static_cast<long>(a.width) * a.height;
    if (area > *bestArea) {
      *best = children[i];
      *bestArea = area;
    }
    LargestBelow(d, children[i], best, bestArea);
  }
  if (children) XFree(children);
}

}  // namespace

bool XSession::GameView(const std::string& title, Rect* view) {
  const Window frame = FindTitled(title);
  if (!frame) return false;
  // With area 0, any viewable InputOutput descendant of nonzero size replaces the frame. The frame
  // is kept only when there is none.
  Window best = frame, child = 0;
  long area = 0;
  LargestBelow(m_display, frame, &best, &area);
  XWindowAttributes a;
  if (!XGetWindowAttributes(m_display, best, &a) ||
      !XTranslateCoordinates(m_display, best, DefaultRootWindow(m_display), 0, 0, &view->x, &view->y, &child))
    return false;
  view->width = a.width;
  view->height = a.height;
  return view->width > 0 && view->height > 0;
}

void XSession::MapGamePoint(const Rect& view, int gameX, int gameY, int* screenX, int* screenY, int gameWidth,
                            int gameHeight) {
  // The scale fits the game into the view with its aspect kept, centres it in the leftover space
  // and aims at the middle of a game pixel. For a view of 800 × 600 at (100, 50) and a game of 320
  // × 200, scale = min(2.5, 3) = 2.5 and the vertical margin is (600 − 500) / 2 = 50. So game (0,
  // 0) maps to (100 + 1, 50 + 51) = (101, 101).
  const double scale = std::min(static_cast<double>(view.width) / gameWidth,
                                static_cast<double>(view.height) / gameHeight);
  *screenX = view.x + static_cast<int>((view.width - gameWidth * scale) / 2 + (gameX + 0.5) * scale);
  *screenY = view.y + static_cast<int>((view.height - gameHeight * scale) / 2 + (gameY + 0.5) * scale);
}

bool XSession::MoveToGame(const std::string& title, int gameX, int gameY) {
  Rect view;
  if (!GameView(title, &view)) return false;
  int x = 0, y = 0;
  MapGamePoint(view, gameX, gameY, &x, &y);
  return MoveMouse(x, y);
}

bool XSession::TapGame(const std::string& title, int gameX, int gameY, int holdMs) {
  // The pointer is held down holdMs between press and release.
  if (!MoveToGame(title, gameX, gameY) || !PressMouse()) return false;
  Sleep(holdMs);
  return ReleaseMouse();
}

bool XSession::DragGame(const std::string& title, int fromX, int fromY, int toX, int toY, int steps) {
  Rect view;
  if (!GameView(title, &view) || steps < 1) return false;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  MapGamePoint(view, fromX, fromY, &x0, &y0);
  MapGamePoint(view, toX, toY, &x1, &y1);
  if (!MoveMouse(x0, y0) || !PressMouse()) return false;
  // Pauses of 60 ms around the motion, with 30 ms per step, give the client time to see the press
  // and the last position as separate from the release.
  Sleep(60);
  for (int i = 1; i <= steps; ++i) {
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps,
                         CurrentTime);
    XSync(m_display, False);
    Sleep(30);
  }
  Sleep(60);
  return ReleaseMouse();
}
