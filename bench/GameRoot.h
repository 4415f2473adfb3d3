#pragma once
// The game object of the benchmarks that run the game's levels: on the
// tests' game root (build/fixtures/gameroot) with screen 0 started as the
// host starts it. The logs quiet, the save card in a folder of its own under
// /tmp (removed at the end), no music, one screen, the game's behaviour
// registration, the game object made with "-lang en" and the frame time set.
// With the display: a 640 x 480 screen, the display table made, the scene's
// hooks installed and the touch started, for benchmarks that draw and touch.
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RFile.h"
#include "engine/core/RTimer.h"
#include "engine/device/EEPROM_File.h"
#include "engine/device/Touch.h"
#include "engine/render/BlueRoses.h"
#include "engine/render/OTable.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/SceneHooks.h"
#include "game/behaviours/GameAIs.h"
#include "game/model/GameState.h"

namespace bench {

class GameRoot {
 public:
  enum Display { kNoDisplay, kWithDisplay };

  // cardPrefix names the save card's folder (/tmp/<prefix>.XXXXXX).
  GameRoot(const char* cardPrefix, f32 frameTime, Display display) : display_(display == kWithDisplay) {
    SetLogOutputs(&Quiet, &Quiet, &Quiet);
    RFile::SetRootDir((std::string(DVK_FIXTURE_DIR) + "/gameroot").c_str());
    RFile::InitDirStack();
    std::string templ = std::string("/tmp/") + cardPrefix + ".XXXXXX";
    card_ = mkdtemp(&templ[0]) ? templ : "/tmp";
    EEPROM_File::SetFileName(("host:" + card_ + "/Dorvelkin.sav").c_str());
    Process_SetMusicService(&music_);
    SetDualScreen(false);
    if (display_) {
      BlueRoses::SetScreenWidth(640);
      BlueRoses::SetScreenHeight(480);
      BlueRoses::GetTableOSD().Init(4096, 64);
      InstallSceneHooks();
    }
    Process_SetGenericHooks(nullptr);
    Process_GetSlot(0)->Init(0);
    Process_InitOAM(0);
    Process_InitFader(0);
    Process_GetFader(0)->SetAlpha(0);
    Process_SetCurrentScreen(0);
    SetGameAiRegistration(RegisterGameAIs);
    game_ = new GameState;
    const char* words[] = {"-lang", "en", nullptr};
    game_->Init(2, reinterpret_cast<uintptr_t>(words));
    RTimer::frameTime = frameTime;
    if (display_) RTouch::Init();
  }
  ~GameRoot() {
    game_->UnloadLevel();
    delete game_;
    EEPROM_File::Shutdown();
    SetGameAiRegistration(nullptr);
    Process_SetMusicService(nullptr);
    if (display_) BlueRoses::GetTableOSD().Free();
    unlink((card_ + "/Dorvelkin.sav").c_str());
    rmdir(card_.c_str());
  }
  GameRoot(const GameRoot&) = delete;
  GameRoot& operator=(const GameRoot&) = delete;

  GameState& G() { return *game_; }

 private:
  static void Quiet(const char*, va_list) {}

  class NoMusic final : public ProcessMusicService {
   public:
    void PlayMusic(const char*, f32) override {}
    bool IsMusicPlaying(const char*) override { return false; }
    s32 GetMusicVolume() override { return 127; }
    void SetMusicVolume(s32) override {}
  };

  bool display_;
  std::string card_;
  NoMusic music_;
  GameState* game_ = nullptr;
};

}  // namespace bench
