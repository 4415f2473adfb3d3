#pragma once
// The fixture of the game's window tests (EmuWindowTest below) and the
// process state it keeps (EmuWindowState).
//
// The process state a test of the game's window (EmuLauncher) changes, kept
// when the test starts and put back after its window closed: the platform
// mode, the working folder, HOME (the test's temporary folder meanwhile),
// the save file (the temporary folder's "save/Dorvelkin.sav" meanwhile),
// the window's asker, the data root and both screens' faders; the log's
// outputs, the system state and the frame time base start afresh after.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filefn.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/core/RTimer.h"
#include "engine/device/EEPROM_File.h"
#include "engine/scene/Fader.h"
#include "engine/scene/ProcessManager.h"
#include "host/EmuLauncher.h"
#include "host/EmuLauncherAsker.h"
#include "tests/device/ScriptedKeys.h"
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

// A test of the game's window: the process state kept (the window's asker
// an AskerT) and put back after the window closed; the window opened with a
// fresh GameT.
template <class GameT, class AskerT>
class EmuWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { state_.Keep(tmp_, &asker_); }
  void TearDown() override {
    Close();
    state_.PutBack();
  }
  // A window over "<base>/Data" as it is, the options after the path.
  EmuLauncher* OpenOn(const std::string& base, const std::vector<std::string>& options = {},
                      const std::vector<std::string>& commandWords = {}) {
    words_ = {"Data/Game.so", "-path", base};
    words_.insert(words_.end(), options.begin(), options.end());
    argv_.clear();
    for (const std::string& w : words_) argv_.push_back(w.c_str());
    game_ = new GameT;
    window_ = new EmuLauncher(&owner_, static_cast<int>(argv_.size()), argv_.data(), game_, commandWords);
    owner_.SetClientData(window_);
    return window_;
  }
  // Closes the window and lets the toolkit delete it.
  void Close() {
    if (!window_) return;
    if (!wxTheApp->IsScheduledForDestruction(window_)) window_->Close(true);
    Flush();
    window_ = nullptr;
    game_ = nullptr;
  }
  void Flush() {
    for (int i = 0; i < 20 && owner_.GetClientData(); ++i) wxTheApp->ProcessIdle();
  }

  TempDir tmp_;
  AskerT asker_;
  KeyScope keys_;
  wxEvtHandler owner_;
  EmuLauncher* window_ = nullptr;
  GameT* game_ = nullptr;
  std::vector<std::string> words_;
  std::vector<const char*> argv_;
  EmuWindowState state_;
};
