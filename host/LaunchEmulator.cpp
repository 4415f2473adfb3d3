/*
 * Carries out the launch in order: engine hooks first, then the game object from the installed
 * factory or a new BootGame, then the save folder, and last the host window, which is shown unless
 * it refused the launch. The factory and the failure reporter sit in one function-local static, so
 * setting them before the launch changes what it does. PrepareSaveFolder checks the folder in two
 * stages, making it and then writing in it, and names the card and log file whether or not either
 * stage failed.
 */
#include "host/LaunchEmulator.h"

#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/HostPath.h"
#include "engine/core/Log.h"
#include "engine/core/LogFile.h"
#include "engine/device/EEPROM_File.h"
#include "host/BootGame.h"
#include "host/EmuLauncher.h"
#include "host/EngineHooks.h"
#include "host/HostLog.h"

namespace {

const char kSaveFolder[] = "/DorvelkinSavegame";
const char kCardFile[] = "/Dorvelkin.sav";
const char kLogFile[] = "/Game.log";

void DefaultReporter(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::fflush(stderr);
  // Without an application object the text goes to standard error only.
  if (wxTheApp) wxMessageBox(wxString::FromUTF8(message), "Dorvelkin", wxOK | wxICON_ERROR);
}

struct LaunchState {
  GameFactory factory = nullptr;
  LaunchReporter reporter = &DefaultReporter;
};

LaunchState& State() {
  static LaunchState s;
  return s;
}

// Makes path and its missing parents; 0 or the errno of the first failure.
int MakeFolders(const std::string& path) {
  struct stat st;
  // An existing path that is not a folder gives ENOTDIR.
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  const size_t slash = path.find_last_of('/');
  // slash > 0 ends the recursion below the root: "/a/b" asks for "/a", whose slash sits at 0, so
  // "/" is never made.
  if (slash != std::string::npos && slash > 0) {
    const int parent = MakeFolders(path.substr(0, slash));
    if (parent != 0) return parent;
  }
  // EEXIST counts as made, so a folder that appeared between stat and mkdir is no failure.
  if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return 0;
  return errno;
}

// Whether a file can be made in folder: a probe file made and removed at
// once; 0 or the errno of the failure. A folder whose mode or medium refuses
// writes is found here, at the start, and not at the player's first save.
int ProbeWrite(const std::string& folder) {
  std::string name = folder + "/.write-probe.XXXXXX";
  // mkstemp rewrites the six X in place, which needs the writable buffer of name.
  const int fd = ::mkstemp(&name[0]);
  if (fd < 0) return errno;
  ::close(fd);
  ::unlink(name.c_str());
  return 0;
}

std::string DocumentsFolder() {
  std::string folder(wxStandardPaths::Get().GetDocumentsDir().utf8_str());
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

void SetGameFactory(GameFactory factory) { State().factory = factory; }

GameInfo* MakeGameObject() {
  if (State().factory) return State().factory();
  return new BootGame;
}

LaunchReporter SetLaunchReporter(LaunchReporter reporter) {
  LaunchReporter previous = State().reporter;
  State().reporter = reporter ? reporter : &DefaultReporter;
  return previous;
}

std::string PrepareSaveFolder() {
  const std::string documents = DocumentsFolder();
  // A documents folder of "/" would otherwise give a path starting with "//".
  const std::string folder = (documents == "/" ? std::string() : documents) + kSaveFolder;
  if (const int err = MakeFolders(folder)) {
    const std::string message = "Cannot make the save folder \"" + folder + "\": " + std::strerror(err) +
                                ". The game goes on, but nothing can be saved.";
    State().reporter(message.c_str());
  } else if (const int err = ProbeWrite(folder)) {
    const std::string message = "Cannot write in the save folder \"" + folder + "\": " + std::strerror(err) +
                                ". The game goes on, but nothing can be saved.";
    State().reporter(message.c_str());
  }
  // The checks use the plain path; only the names handed to the engine get the prefix.
  const std::string host = std::string(HOST_PATH_PREFIX) + folder;
  EEPROM_File::SetFileName((host + kCardFile).c_str());
  InitLogFile((host + kLogFile).c_str());
  return folder;
}

std::vector<std::string> LauncherPlayerWords(int argc, const char* const* argv) {
  std::vector<std::string> words;
  if (!argv) return words;
  // With argc 6, words 4 and 5 are the player's.
  for (int i = LAUNCHER_FIXED_WORDS; i < argc; ++i)
    if (argv[i]) words.emplace_back(argv[i]);
  return words;
}

extern "C" void* LaunchEmulator(void* owner, int argc, char** argv) {
  InstallEngineHooks();
  GameInfo* game = MakeGameObject();
  SetHostLogEcho(true);
  PrepareSaveFolder();
  EmuLauncher* window =
      new EmuLauncher(static_cast<wxEvtHandler*>(owner), argc, argv, game, LauncherPlayerWords(argc, argv));
  // A refused launch is closing already: it is not shown again.
  if (!window->IsLaunchRefused()) window->Show(true);
  return static_cast<wxWindow*>(window);
}
