#pragma once
// The process state a test of the game's window (EmuLauncher) changes, kept
// when the test starts and put back after its window closed: the platform
// mode, the working folder, HOME (the test's temporary folder meanwhile),
// the save file (the temporary folder's "save/Dorvelkin.sav" meanwhile),
// the window's asker, the data root and both screens' faders; the log's
// outputs, the system state and the frame time base start afresh after.
#include <wx/filefn.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/core/RTimer.h"
#include "engine/device/EEPROM_File.h"
#include "engine/scene/Fader.h"
#include "engine/scene/ProcessManager.h"
#include "host/EmuLauncherAsker.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/TempDir.h"

class EmuWindowState {
 public:
  void Keep(const TempDir& tmp, EmuLauncherAsker* asker) {
    savedMode_ = GetPlatformMode();
    savedCwd_ = wxGetCwd();
    const char* home = std::getenv("HOME");
    savedHome_ = home ? home : "";
    ::setenv("HOME", tmp.path.c_str(), 1);
    savedSave_ = EEPROM_File::GetFileName();
    tmp.MakeDir("save");
    EEPROM_File::SetFileName(("host:" + tmp.At("save/Dorvelkin.sav")).c_str());
    previousAsker_ = SetEmuLauncherAsker(asker);
    root_.emplace(RFile::GetRootDir());
    SaveFaders(true);
  }
  void PutBack() {
    SetEmuLauncherAsker(previousAsker_);
    ClearLogOutputs();
    root_.reset();
    EEPROM_File::SetFileName(savedSave_.c_str());
    ::setenv("HOME", savedHome_.c_str(), 1);
    wxSetWorkingDirectory(savedCwd_);
    SetPlatformMode(savedMode_);
    // A fade ended by the close would otherwise cover the next window.
    SaveFaders(false);
    ResetSystemState();
    RTimer::frameTimeBase = 0;
  }

 private:
  // Both screens' faders (screen 1 is named only in dual-screen mode).
  void SaveFaders(bool save) {
    const u32 mode = GetPlatformMode();
    SetDualScreen(true);
    for (int i = 0; i < 2; ++i) {
      if (save)
        savedFaders_[i] = *Process_GetFader(i);
      else
        *Process_GetFader(i) = savedFaders_[i];
    }
    SetPlatformMode(mode);
  }

  u32 savedMode_ = 0;
  wxString savedCwd_;
  std::string savedHome_, savedSave_;
  EmuLauncherAsker* previousAsker_ = nullptr;
  std::optional<DataRootScope> root_;
  Fader savedFaders_[2];
};
