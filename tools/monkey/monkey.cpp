// monkey: a soak player. Starts the launcher as a process on the current X
// display and plays whatever screen is up with seeded random touches, keys
// and drags for a given time, asking for a save every few minutes; samples
// the game's resident memory every 10 s. It fails on a crash (the game dead
// of a signal or ended with a code other than 0), an error line ("[E]: ")
// in Game.log, or resident memory above its level at the end of the
// warm-up by more than the allowed growth. At the end it closes the window
// as a player would (the window manager's close request) and wants exit
// code 0 and a save card that is whole.
//
//   monkey [--duration S] [--seed N] [--warmup S] [--growth PERCENT]
//          [--sample S] [--save-every S] [--save-script FILE]
//          [--load-script FILE] [--root DIR] [--launcher PATH] [--home DIR]
//          [--keep] [--allow-error TEXT]... [--rebase-on TEXT]...
//   --allow-error TEXT: an error line holding TEXT is expected where the soak
//   runs (a machine without a microphone) and fails nothing; repeatable.
//   --rebase-on TEXT: a Game.log line holding TEXT tells of a one-time cost
//   (a library the game opens at its first use); the memory's level is then
//   taken anew after a warm-up of its own, as after a restart; repeatable.
//
// Defaults: 3600 s of play, a seed from the clock (printed, so that a run
// can be repeated), a warm-up of 300 s, 5 % growth, a sample every 10 s, a
// save every 300 s. The root is the folder the launcher runs in (it loads
// Data/Game.so below it; by default the folder above this program's, the
// build folder); the launcher is <root>/launcher/launcher. HOME is a fresh
// temporary folder (removed after a passing run unless --keep), so the save
// folder and Game.log are the run's own: <home>/DorvelkinSavegame.
//
// The save seam. How a player saves depends on the screens the content
// offers; the monkey does not guess it. A save script (--save-script) says
// it, one step a line, in points of the 640 x 480 game screen:
//   tap X Y          a touch at the point
//   drag X1 Y1 X2 Y2 a drag between the points
//   key NAME         an X key name (Return, Escape, Up, a, ...)
//   wait-log TEXT    waits up to 30 s for a new Game.log line holding TEXT
//   sleep MS
//   if-seen TEXT STEP  the step only when a Game.log line of this run held
//                    TEXT (a word, or a text in double quotes): the load
//                    script picks the slot the run saved into
//   on-level NAME... goes on only while the game shows one of the levels
//                    (the last "Go2Level: <NAME>" of Game.log; a NAME
//                    ending in '*' names the levels it starts); on another
//                    screen the script stops there, fails nothing, and the
//                    save is asked for again at the next sample
// Lines starting with '#' are comments. Without a script the save request
// is logged as "save: no save script: this screen offers no save" and the
// run goes on. A load script (--load-script) runs after the end's close on
// a fresh start of the game, which must then close cleanly too: the save
// loads at the end.
//
// Output: one line per sample ("t=... rss=... kB"), the actions' count,
// and a last line "monkey: passed" or "monkey: FAILED: <why>". Exit code 0
// when passed, 1 when failed, 2 on a bad command line.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Options {
  double duration = 3600.0;
  unsigned long seed = 0;
  bool seedGiven = false;
  double warmup = 300.0;
  double growth = 5.0;
  double sample = 10.0;
  double saveEvery = 300.0;
  std::string saveScript, loadScript;
  std::string root, launcher, home;
  bool keep = false;
  // Error lines that are expected where the soak runs (a machine without a
  // microphone says so): a line holding one of these texts is no failure.
  std::vector<std::string> allowedErrors;
  // Log lines after which the memory's level is taken anew.
  std::vector<std::string> rebaseOn;
};

// ---------------------------------------------------------------------------
// X errors. The game's windows come and go while the monkey looks at them:
// a window listed by XQueryTree may be gone when its attributes are asked
// (BadWindow), one found viewable may be unmapped again by the window
// manager's reparenting when it is given the focus (BadMatch). Xlib's own
// handler would end the monkey there with exit code 1 and none of its
// report (a loaded machine widens those gaps); here the request fails, the
// call that made it answers no, and the next look asks again.

int IgnoreXError(Display* d, XErrorEvent* e) {
  if (e->error_code != BadWindow && e->error_code != BadMatch && e->error_code != BadDrawable) {
    char text[128];
    XGetErrorText(d, e->error_code, text, sizeof text);
    std::fprintf(stderr, "monkey: X error %s (request %d) ignored\n", text, e->request_code);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The game's window and its 640 x 480 screen.

const int kGameWidth = 640, kGameHeight = 480;

std::string TitleOf(Display* d, Window w) {
  char* name = nullptr;
  std::string title;
  if (XFetchName(d, w, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

// The first viewable window below w whose title is title.
Window FindTitled(Display* d, Window w, const std::string& title) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    found = TitleOf(d, children[i]) == title ? children[i] : FindTitled(d, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

// The largest viewable window below w: the GL view that shows the game.
void LargestBelow(Display* d, Window w, Window* best, long* bestArea) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
  for (unsigned i = 0; i < n; ++i) {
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

struct GameView {
  int x = 0, y = 0, width = 0, height = 0;  // the view, in screen pixels
  // A point of the game screen in screen pixels. The view draws the 640 x
  // 480 screen as large as it holds (the smaller of its two ratios to it),
  // in its middle.
  void Map(int gx, int gy, int* sx, int* sy) const {
    const double scale = std::min(static_cast<double>(width) / kGameWidth, static_cast<double>(height) / kGameHeight);
    *sx = x + static_cast<int>((width - kGameWidth * scale) / 2 + (gx + 0.5) * scale);
    *sy = y + static_cast<int>((height - kGameHeight * scale) / 2 + (gy + 0.5) * scale);
  }
};

bool FindGameView(Display* d, Window frame, GameView* view) {
  Window best = frame;
  long area = 0;
  LargestBelow(d, frame, &best, &area);
  XWindowAttributes a;
  Window child = 0;
  if (!XGetWindowAttributes(d, best, &a) ||
      !XTranslateCoordinates(d, best, DefaultRootWindow(d), 0, 0, &view->x, &view->y, &child))
    return false;
  view->width = a.width;
  view->height = a.height;
  return view->width > 0 && view->height > 0;
}

// ---------------------------------------------------------------------------
// Input through XTest.

class Input {
 public:
  explicit Input(Display* d) : d_(d) {}
  void Move(int x, int y) {
    XTestFakeMotionEvent(d_, DefaultScreen(d_), x, y, CurrentTime);
    XSync(d_, False);
    Sleep(30);
  }
  void Button(bool down) {
    XTestFakeButtonEvent(d_, 1, down ? True : False, CurrentTime);
    XSync(d_, False);
  }
  void Tap(int x, int y, int holdMs) {
    Move(x, y);
    Button(true);
    Sleep(holdMs);
    Button(false);
  }
  void Drag(int x1, int y1, int x2, int y2, int steps) {
    Move(x1, y1);
    Button(true);
    Sleep(40);
    for (int i = 1; i <= steps; ++i) {
      XTestFakeMotionEvent(d_, DefaultScreen(d_), x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps,
                           CurrentTime);
      XSync(d_, False);
      Sleep(20);
    }
    Button(false);
  }
  bool Key(const std::string& name, int holdMs) {
    const KeySym sym = XStringToKeysym(name.c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d_, sym);
    if (!code) return false;
    XTestFakeKeyEvent(d_, code, True, CurrentTime);
    XSync(d_, False);
    Sleep(holdMs);
    XTestFakeKeyEvent(d_, code, False, CurrentTime);
    XSync(d_, False);
    return true;
  }

 private:
  Display* d_;
};

// ---------------------------------------------------------------------------
// The game process.

class Game {
 public:
  Game(const Options& o, Display* d) : o_(o), d_(d) {}
  ~Game() { Kill(); }

  bool Start() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.compare(0, 5, "HOME=") && entry.compare(0, 16, "XDG_CONFIG_HOME=")) env.push_back(entry);
    }
    env.push_back("HOME=" + o_.home);
    env.push_back("XDG_CONFIG_HOME=" + o_.home + "/.config");
    std::vector<char*> envp, argv;
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    std::string program = o_.launcher;
    argv.push_back(&program[0]);
    argv.push_back(nullptr);
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(o_.root.c_str()) != 0) ::_exit(126);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    exited_ = false;
    return pid_ > 0;
  }
  // Whether the process still runs; once ended, its status is kept.
  bool Running() {
    if (pid_ <= 0 || exited_) return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    exited_ = true;
    status_ = status;
    return false;
  }
  // "" for exit code 0, else how it ended.
  std::string Ending() const {
    if (WIFSIGNALED(status_)) return std::string("killed by signal ") + strsignal(WTERMSIG(status_));
    if (WIFEXITED(status_) && WEXITSTATUS(status_) != 0)
      return "ended with exit code " + std::to_string(WEXITSTATUS(status_));
    return "";
  }
  bool WaitEnd(double seconds) {
    const auto start = Clock::now();
    while (SecondsSince(start) < seconds) {
      if (!Running()) return true;
      Sleep(50);
    }
    return false;
  }
  void Kill() {
    if (pid_ > 0 && Running()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      exited_ = true;
    }
  }
  pid_t Pid() const { return pid_; }

  // Waits for the window "Dorvelkin"; gives it the keyboard's focus.
  bool WaitWindow(double seconds) {
    const auto start = Clock::now();
    while (SecondsSince(start) < seconds && Running()) {
      window_ = FindTitled(d_, DefaultRootWindow(d_), "Dorvelkin");
      if (window_ && FindGameView(d_, window_, &view_)) {
        XSetInputFocus(d_, window_, RevertToParent, CurrentTime);
        XSync(d_, False);
        return true;
      }
      Sleep(100);
    }
    return false;
  }
  // The view again (the window may have been laid out anew).
  const GameView& View() {
    GameView v;
    if (window_ && FindGameView(d_, window_, &v)) view_ = v;
    return view_;
  }
  // The window manager's close request, as the title bar's close button.
  void RequestClose() {
    if (!window_) return;
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = window_;
    e.xclient.message_type = XInternAtom(d_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d_, window_, False, NoEventMask, &e);
    XSync(d_, False);
  }

  // Resident bytes of the process (0 when it cannot be read).
  long long Resident() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/statm");
    long long size = 0, resident = 0;
    if (!(in >> size >> resident)) return 0;
    return resident * ::sysconf(_SC_PAGESIZE);
  }

 private:
  const Options& o_;
  Display* d_;
  pid_t pid_ = -1;
  bool exited_ = true;
  int status_ = 0;
  Window window_ = 0;
  GameView view_;
};

// Game.log, read from where the last look ended (at first from its end as
// the run starts: a kept home's earlier runs are not this run's).
class LogWatch {
 public:
  LogWatch(std::string path, std::vector<std::string> allowed) : path_(std::move(path)), allowed_(std::move(allowed)) {
    std::ifstream in(path_, std::ios::binary | std::ios::ate);
    if (in) offset_ = in.tellg();
  }
  // The level of the last "Go2Level: <NAME>" line read ("" before one).
  const std::string& Level() const { return level_; }
  // Texts looked for in every line read from now on; Seen: some line held it.
  void Watch(const std::string& text) { watched_.push_back({text, false}); }
  bool Seen(const std::string& text) const {
    for (const auto& w : watched_)
      if (w.first == text && w.second) return true;
    return false;
  }
  // New complete lines since the last call.
  std::vector<std::string> NewLines() {
    std::vector<std::string> lines;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return lines;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < offset_) offset_ = 0;  // a new file
    in.seekg(offset_);
    std::string text(static_cast<size_t>(size - offset_), '\0');
    in.read(&text[0], static_cast<std::streamsize>(text.size()));
    const size_t end = text.rfind('\n');
    if (end == std::string::npos) return lines;
    offset_ += static_cast<std::streamoff>(end + 1);
    std::istringstream s(text.substr(0, end + 1));
    static const std::string kGo = "Go2Level: <";
    for (std::string line; std::getline(s, line);) {
      const size_t at = line.find(kGo), end = at == std::string::npos ? at : line.find('>', at + kGo.size());
      if (end != std::string::npos) level_ = line.substr(at + kGo.size(), end - at - kGo.size());
      for (auto& w : watched_) w.second = w.second || line.find(w.first) != std::string::npos;
      lines.push_back(line);
    }
    return lines;
  }
  // The error lines among the new lines; the new lines go to seen.
  std::vector<std::string> NewErrors(std::vector<std::string>* seen = nullptr) {
    std::vector<std::string> errors;
    for (const std::string& line : NewLines()) {
      if (line.find("[E]: ") != std::string::npos && !Allowed(line)) errors.push_back(line);
      if (seen) seen->push_back(line);
    }
    return errors;
  }

 private:
  bool Allowed(const std::string& line) const {
    for (const std::string& text : allowed_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::string path_;
  std::vector<std::string> allowed_;
  std::streamoff offset_ = 0;
  std::string level_;
  std::vector<std::pair<std::string, bool>> watched_;
};

// The text of an "if-seen" step: a word, or a text in double quotes; the
// rest of the line stays in s.
bool SeenText(std::istringstream& s, std::string* text) {
  s >> std::ws;
  if (s.peek() != '"') return static_cast<bool>(s >> *text);
  s.get();
  return static_cast<bool>(std::getline(s, *text, '"')) && !text->empty();
}

// The texts of a script's "if-seen" steps, watched for from the start.
void WatchScriptTexts(const std::string& path, LogWatch& log) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string word, text;
    if (s >> word && word == "if-seen" && SeenText(s, &text)) log.Watch(text);
  }
}

// ---------------------------------------------------------------------------
// Scripts (the save seam).

// True when the level is one of the names (a name ending in '*' is a prefix).
bool LevelIsOneOf(const std::string& level, std::istringstream& names) {
  for (std::string name; names >> name;) {
    if (!name.empty() && name.back() == '*' ? level.compare(0, name.size() - 1, name, 0, name.size() - 1) == 0
                                            : level == name)
      return true;
  }
  return false;
}

// Runs a script; false (why set) when a step fails. A script stopped by
// "on-level" on another screen answers true with *stoppedOn (when given) set
// to the level shown.
bool RunScript(const std::string& path, Game& game, Input& input, LogWatch& log, std::vector<std::string>* errors,
               std::string* why, std::string* stoppedOn = nullptr) {
  std::ifstream in(path);
  if (!in) {
    *why = path + ": cannot read the script";
    return false;
  }
  int number = 0;
  // Lines read but not yet waited for (by "on-level", or after the line a
  // "wait-log" found): the next "wait-log" looks at them first.
  std::vector<std::string> unread;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::istringstream s(line);
    std::string word;
    if (!(s >> word) || word[0] == '#') continue;
    if (word == "if-seen") {
      std::string text;
      if (!SeenText(s, &text)) return *why = path + ":" + std::to_string(number) + ": if-seen TEXT STEP", false;
      if (!log.Seen(text)) continue;
      if (!(s >> word)) return *why = path + ":" + std::to_string(number) + ": if-seen TEXT STEP", false;
    }
    const GameView& v = game.View();
    const std::string where = path + ":" + std::to_string(number) + ": ";
    // What the log said before an input is no answer to it.
    if (word == "tap" || word == "drag" || word == "key") {
      for (const std::string& e : log.NewErrors()) errors->push_back(e);
      unread.clear();
    }
    if (word == "tap") {
      int x = 0, y = 0, sx = 0, sy = 0;
      if (!(s >> x >> y)) return *why = where + "tap X Y", false;
      v.Map(x, y, &sx, &sy);
      input.Tap(sx, sy, 80);
    } else if (word == "drag") {
      int x1 = 0, y1 = 0, x2 = 0, y2 = 0, a = 0, b = 0, c = 0, d = 0;
      if (!(s >> x1 >> y1 >> x2 >> y2)) return *why = where + "drag X1 Y1 X2 Y2", false;
      v.Map(x1, y1, &a, &b);
      v.Map(x2, y2, &c, &d);
      input.Drag(a, b, c, d, 10);
    } else if (word == "key") {
      std::string name;
      if (!(s >> name) || !input.Key(name, 80)) return *why = where + "no such key", false;
    } else if (word == "sleep") {
      int ms = 0;
      if (!(s >> ms)) return *why = where + "sleep MS", false;
      Sleep(ms);
    } else if (word == "on-level") {
      // The log read up to now says which screen is up.
      for (const std::string& e : log.NewErrors(&unread)) errors->push_back(e);
      if (!LevelIsOneOf(log.Level(), s)) {
        if (stoppedOn) *stoppedOn = log.Level().empty() ? std::string("(none yet)") : log.Level();
        return true;
      }
    } else if (word == "wait-log") {
      std::string text;
      std::getline(s >> std::ws, text);
      // The lines after the one found stay for the next "wait-log": one
      // read of the log may bring several awaited lines at once.
      bool found = false;
      const auto start = Clock::now();
      for (;;) {
        for (size_t i = 0; i < unread.size() && !found; ++i) {
          found = unread[i].find(text) != std::string::npos;
          if (found) unread.erase(unread.begin(), unread.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
        if (found) break;
        unread.clear();
        if (SecondsSince(start) >= 30.0 || !game.Running()) break;
        for (const std::string& e : log.NewErrors(&unread)) errors->push_back(e);
        if (unread.empty()) Sleep(100);
      }
      if (!found) return *why = where + "no log line \"" + text + "\" within 30 s", false;
    } else {
      return *why = where + "unknown step \"" + word + "\"", false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------

int Usage() {
  std::fprintf(stderr,
               "usage: monkey [--duration S] [--seed N] [--warmup S] [--growth PERCENT] [--sample S]\n"
               "              [--save-every S] [--save-script FILE] [--load-script FILE] [--root DIR]\n"
               "              [--launcher PATH] [--home DIR] [--keep] [--allow-error TEXT]...\n"
               "              [--rebase-on TEXT]...\n");
  return 2;
}

bool ParseNumber(const char* text, double* out) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  if (errno || end == text || *end || v < 0) return false;
  *out = v;
  return true;
}

std::string ProgramFolder() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<size_t>(n));
  return path.substr(0, path.find_last_of('/'));
}

int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return ::remove(path); }

// Our own temporary home: the few files the game wrote there, deepest first.
void RemoveTree(const std::string& path) { ::nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

bool CardIsWhole(const std::string& path, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;  // nothing saved yet
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() >= 4 && bytes.compare(bytes.size() - 4, 3, "ZEM") == 0) return true;
  *why = path + ": the save card is not whole (" + std::to_string(bytes.size()) + " bytes, no marker)";
  return false;
}

class Run {
 public:
  Run(const Options& o, Display* d) : o_(o), input_(d), game_(o, d), log_(o.home + "/DorvelkinSavegame/Game.log", o.allowedErrors) {
    if (!o.loadScript.empty()) WatchScriptTexts(o.loadScript, log_);
    if (!o.saveScript.empty()) WatchScriptTexts(o.saveScript, log_);
  }

  // "" when the run held, otherwise why not.
  std::string Play() {
    std::mt19937 rng(static_cast<std::mt19937::result_type>(o_.seed));
    if (!StartGame()) return failure_;
    const auto start = Clock::now();
    double nextSample = 0.0, nextSave = o_.saveEvery;
    double baselineFrom = o_.warmup;
    long long baseline = 0;
    long actions = 0;
    while (SecondsSince(start) < o_.duration) {
      const double t = SecondsSince(start);
      if (!game_.Running()) {
        const std::string ending = game_.Ending();
        if (!ending.empty()) return "the game " + ending + " at t=" + Seconds(t);
        // Closed by the game itself (a menu's quit): started again, the
        // memory's level taken anew after its own warm-up.
        std::printf("t=%s the game closed itself: started again\n", Seconds(t).c_str());
        if (!StartGame()) return failure_;
        baseline = 0;
        baselineFrom = std::max(o_.warmup, SecondsSince(start) + std::min(o_.warmup, 60.0));
      }
      if (t >= nextSample) {
        nextSample += o_.sample;
        const long long rss = game_.Resident();
        std::printf("t=%s rss=%lld kB actions=%ld\n", Seconds(t).c_str(), rss / 1024, actions);
        std::fflush(stdout);
        if (!Errors().empty()) return failure_;
        if (rebase_) {
          rebase_ = false;
          baseline = 0;
          baselineFrom = std::max(baselineFrom, t + std::min(o_.warmup, 60.0));
          std::printf("t=%s a one-time cost in Game.log: the memory's level is taken anew at t=%s\n",
                      Seconds(t).c_str(), Seconds(baselineFrom).c_str());
        }
        if (rss > 0 && t >= baselineFrom) {
          if (baseline == 0) {
            baseline = rss;
            std::printf("t=%s memory level %lld kB: growth above %.1f %% fails\n", Seconds(t).c_str(),
                        baseline / 1024, o_.growth);
          } else if (static_cast<double>(rss) > static_cast<double>(baseline) * (1.0 + o_.growth / 100.0)) {
            return "resident memory grew from " + std::to_string(baseline / 1024) + " kB to " +
                   std::to_string(rss / 1024) + " kB at t=" + Seconds(t);
          }
        }
      }
      if (t >= nextSave) {
        bool postponed = false;
        if (!Save(&postponed)) return failure_;
        // A screen without a save: asked again at the next sample.
        nextSave = postponed ? t + o_.sample : t + o_.saveEvery;
      }
      Act(rng);
      ++actions;
    }
    std::printf("t=%s %ld actions, %d saves, closing\n", Seconds(SecondsSince(start)).c_str(), actions, saves_);
    if (!CloseGame("the end")) return failure_;
    if (!o_.loadScript.empty()) {
      if (!StartGame()) return failure_;
      std::string why, stoppedOn;
      std::vector<std::string> errors;
      if (!RunScript(o_.loadScript, game_, input_, log_, &errors, &why, &stoppedOn)) return "load script: " + why;
      // A load script stopped by "on-level" found no game to load: sound
      // only when this run saved none.
      if (!stoppedOn.empty()) {
        if (saves_ > 0)
          return "load script: stopped on <" + stoppedOn + "> after " + std::to_string(saves_) + " saves";
        std::printf("load: no save was made: the load script stopped on <%s>\n", stoppedOn.c_str());
      } else {
        std::printf("load: done\n");
      }
      for (const std::string& e : errors) errors_.push_back(e);
      if (!Errors().empty()) return failure_;
      if (!CloseGame("the load")) return failure_;
    }
    std::string why;
    if (!CardIsWhole(o_.home + "/DorvelkinSavegame/Dorvelkin.sav", &why)) return why;
    return "";
  }

 private:
  static std::string Seconds(double t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", t);
    return buf;
  }
  bool StartGame() {
    if (!game_.Start()) return failure_ = "cannot start " + o_.launcher, false;
    if (!game_.WaitWindow(60.0)) {
      if (!game_.Running()) {
        const std::string ending = game_.Ending();
        return failure_ = "the game " + (ending.empty() ? std::string("ended") : ending) + " before its window came",
               false;
      }
      return failure_ = "no window \"Dorvelkin\" within 60 s", false;
    }
    Sleep(1000);
    return true;
  }
  bool CloseGame(const char* when) {
    game_.RequestClose();
    if (!game_.WaitEnd(30.0)) return failure_ = std::string("the game did not close at ") + when, false;
    if (!game_.Ending().empty()) return failure_ = "the game " + game_.Ending() + " closing at " + when, false;
    return Errors().empty();
  }
  // New error lines of Game.log; the failure names the first.
  const std::vector<std::string>& Errors() {
    std::vector<std::string> seen;
    for (const std::string& e : log_.NewErrors(&seen)) errors_.push_back(e);
    for (const std::string& line : seen)
      for (const std::string& text : o_.rebaseOn)
        if (line.find(text) != std::string::npos) rebase_ = true;
    if (!errors_.empty()) failure_ = "an error line in Game.log: " + errors_.front();
    return errors_;
  }
  bool Save(bool* postponed) {
    if (o_.saveScript.empty()) {
      std::printf("save: no save script: this screen offers no save\n");
      return true;
    }
    std::string why, stoppedOn;
    std::vector<std::string> errors;
    if (!RunScript(o_.saveScript, game_, input_, log_, &errors, &why, &stoppedOn))
      return failure_ = "save script: " + why, false;
    for (const std::string& e : errors) errors_.push_back(e);
    if (!stoppedOn.empty()) {
      *postponed = true;
      std::printf("save: postponed: the screen <%s> offers no save\n", stoppedOn.c_str());
    } else {
      ++saves_;
      std::printf("save: done\n");
    }
    std::fflush(stdout);
    return Errors().empty();
  }
  // One random action over the game screen: touches, drags and keys.
  void Act(std::mt19937& rng) {
    const GameView& v = game_.View();
    std::uniform_int_distribution<int> gx(0, kGameWidth - 1), gy(0, kGameHeight - 1), pick(0, 99);
    std::uniform_int_distribution<int> hold(30, 160), pause(50, 250);
    const int what = pick(rng);
    int x1 = 0, y1 = 0;
    v.Map(gx(rng), gy(rng), &x1, &y1);
    if (what < 50) {
      input_.Tap(x1, y1, hold(rng));
    } else if (what < 70) {
      int x2 = 0, y2 = 0;
      v.Map(gx(rng), gy(rng), &x2, &y2);
      input_.Drag(x1, y1, x2, y2, 5 + pick(rng) % 10);
    } else {
      const size_t n = sizeof kKeysList / sizeof kKeysList[0];
      input_.Key(kKeysList[static_cast<size_t>(pick(rng)) % n], hold(rng));
    }
    Sleep(pause(rng));
  }

  static constexpr const char* kKeysList[] = {"Up", "Down", "Left",  "Right", "Return", "space", "Escape",
                                              "BackSpace", "Tab", "a", "s", "d", "w", "z", "x", "c", "q", "e"};
  const Options& o_;
  Input input_;
  Game game_;
  LogWatch log_;
  std::vector<std::string> errors_;
  std::string failure_;
  bool rebase_ = false;  // a rebase line seen since the last sample
  int saves_ = 0;        // save scripts run to their end
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    auto number = [&](double* out) { return v && ParseNumber(v, out) && ++i; };
    if (a == "--duration") {
      if (!number(&o.duration)) return Usage();
    } else if (a == "--warmup") {
      if (!number(&o.warmup)) return Usage();
    } else if (a == "--growth") {
      if (!number(&o.growth)) return Usage();
    } else if (a == "--sample") {
      if (!number(&o.sample) || o.sample <= 0) return Usage();
    } else if (a == "--save-every") {
      if (!number(&o.saveEvery) || o.saveEvery <= 0) return Usage();
    } else if (a == "--seed") {
      double s = 0;
      if (!number(&s)) return Usage();
      o.seed = static_cast<unsigned long>(s);
      o.seedGiven = true;
    } else if (a == "--save-script" && v) {
      o.saveScript = argv[++i];
    } else if (a == "--load-script" && v) {
      o.loadScript = argv[++i];
    } else if (a == "--root" && v) {
      o.root = argv[++i];
    } else if (a == "--launcher" && v) {
      o.launcher = argv[++i];
    } else if (a == "--home" && v) {
      o.home = argv[++i];
    } else if (a == "--keep") {
      o.keep = true;
    } else if (a == "--allow-error" && v) {
      o.allowedErrors.push_back(argv[++i]);
    } else if (a == "--rebase-on" && v) {
      o.rebaseOn.push_back(argv[++i]);
    } else {
      return Usage();
    }
  }
  if (!o.seedGiven) o.seed = static_cast<unsigned long>(std::chrono::system_clock::now().time_since_epoch().count());
  if (o.root.empty()) o.root = ProgramFolder() + "/..";
  if (o.launcher.empty()) o.launcher = o.root + "/launcher/launcher";
  bool ownHome = false;
  if (o.home.empty()) {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/monkey-home.XXXXXX";
    if (!::mkdtemp(&templ[0])) {
      std::fprintf(stderr, "monkey: cannot make a temporary home: %s\n", std::strerror(errno));
      return 1;
    }
    o.home = templ;
    ownHome = true;
  }
  Display* d = XOpenDisplay(nullptr);
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!d || !XTestQueryExtension(d, &eventBase, &errorBase, &major, &minor)) {
    std::fprintf(stderr, "monkey: FAILED: no X display with the XTest extension (DISPLAY=%s)\n",
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    if (d) XCloseDisplay(d);
    return 1;
  }
  XSetErrorHandler(&IgnoreXError);
  std::printf("monkey: seed %lu, %.0f s, warm-up %.0f s, growth %.1f %%, home %s\n", o.seed, o.duration, o.warmup,
              o.growth, o.home.c_str());
  std::fflush(stdout);
  std::string failure;
  {
    Run run(o, d);
    failure = run.Play();
  }
  XCloseDisplay(d);
  if (!failure.empty()) {
    std::printf("monkey: FAILED: %s (seed %lu, home %s kept)\n", failure.c_str(), o.seed, o.home.c_str());
    return 1;
  }
  if (ownHome && !o.keep) RemoveTree(o.home);
  std::printf("monkey: passed\n");
  return 0;
}
