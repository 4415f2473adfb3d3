// The launcher: loads the Game library "Data/Game.so" (relative to the
// current folder), calls its export LaunchEmulator with
//   "Data/Game.so" "-fullscreen" "-title" "\"Dorvelkin\"" <own arguments...>
// and keeps the window it returns as the application's client data. Its
// timer, armed 10 ms after LaunchEmulator returned and re-armed at every
// tick, ends the main loop once the client data is null: the game window's
// destructor clears it, and a null window ends the run at the first tick.
//
// Exit codes: 0 after the game window is gone (or when it never came), 255
// when the library cannot be loaded or lacks the export (the reason goes to
// the standard error and to the toolkit's message box), and the code the
// library gives when it ends the launch itself: a data root that cannot
// start the game (the library tells the player why) ends the run with 1.
// The library tells it with a command event to the application object
// (wxEVT_MENU, id 6000, the exit code as its int) before the window goes.
//
// The timer is armed only after LaunchEmulator: a window that processes
// events while it realises would otherwise see the launcher's first tick
// before the window pointer is stored, and end the process.
#include <csignal>
#include <wx/app.h>
#include <wx/dynlib.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/timer.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char kLibrary[] = "Data/Game.so";
const char kExport[] = "LaunchEmulator";
const int kTickMs = 10;
// The library's word that it ended the launch (host/LaunchEmulator.h).
const int kLaunchEndedId = 6000;

// The owner is handed over as the toolkit's event handler (the application
// object here, a parent window when the game runs embedded).
typedef void* (*LaunchEmulatorFn)(void* owner, int argc, char** argv);

// The launcher's own arguments, kept before the toolkit reads the command
// line.
std::vector<std::string>& OwnArguments() {
  static std::vector<std::string> words;
  return words;
}

class LauncherApp : public wxApp {
 public:
  LauncherApp() : m_timer(this, 0) { Bind(wxEVT_MENU, &LauncherApp::OnLaunchEnded, this, kLaunchEndedId); }
  ~LauncherApp() override {
    m_timer.Stop();
    if (m_library.IsLoaded()) m_library.Unload();
  }

  bool OnInit() override {
    // The toolkit's messages go to the standard error as well as to its
    // message box, so a failed start is seen on a terminal (and by tests)
    // while the box waits.
    wxLog::GetActiveTarget();
    new wxLogChain(new wxLogStderr);

    if (!m_library.Load(kLibrary, wxDL_DEFAULT)) return false;
    void* symbol = m_library.GetSymbol(kExport);
    if (!symbol) {
      m_library.Unload();
      return false;
    }
    LaunchEmulatorFn launch = reinterpret_cast<LaunchEmulatorFn>(symbol);

    m_words = {kLibrary, "-fullscreen", "-title", "\"Dorvelkin\""};
    for (const std::string& word : OwnArguments()) m_words.push_back(word);
    m_argv.clear();
    for (std::string& word : m_words) m_argv.push_back(&word[0]);
    m_argv.push_back(nullptr);

    void* window = launch(static_cast<wxEvtHandler*>(this), static_cast<int>(m_words.size()), m_argv.data());
    SetClientData(window);
    m_timer.StartOnce(kTickMs);
    return true;
  }

  // The main loop's code, unless the library ended the launch with one.
  int OnRun() override {
    const int code = wxApp::OnRun();
    return m_exitCode ? m_exitCode : code;
  }

 private:
  void OnTimer(wxTimerEvent&) {
    if (!GetClientData()) {
      wxExit();
      return;
    }
    m_timer.StartOnce(kTickMs);
  }

  void OnLaunchEnded(wxCommandEvent& event) { m_exitCode = event.GetInt(); }

  wxDynamicLibrary m_library;
  wxTimer m_timer;
  // The vector handed to the library stays alive for the whole run.
  std::vector<std::string> m_words;
  std::vector<char*> m_argv;
  int m_exitCode = 0;

  wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE(LauncherApp, wxApp)
  EVT_TIMER(0, LauncherApp::OnTimer)
wxEND_EVENT_TABLE()

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) must not kill the game: a write past it
  // fails with EFBIG instead, which the log (it stops, told once on stderr)
  // and the saves (the player's retry box) answer.
  std::signal(SIGXFSZ, SIG_IGN);
  // The toolkit must talk to X (GL canvases, key snapshots, XTest), also
  // under a Wayland desktop; a choice made by the user stays.
  ::setenv("GDK_BACKEND", "x11", 0);
  for (int i = 1; i < argc; ++i) OwnArguments().push_back(argv[i]);
  // A release program: no toolkit assertion is reported.
  wxSetAssertHandler(nullptr);
  wxLog::SetLogLevel(wxLOG_Info);
  wxApp::SetInstance(new LauncherApp);
  // The toolkit reads its own options (--display ...) from a copy.
  int toolkitArgc = 1;
  char* toolkitArgv[] = {argv[0], nullptr};
  return wxEntry(toolkitArgc, toolkitArgv);
}
