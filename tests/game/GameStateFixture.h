#pragma once
// The game object on a game data root, as the host makes and starts it: the
// game's behaviour registration installed (as the Game library does), the
// registry empty before and after, the save card in a temporary folder, the
// clock behind RDate fixed, no language current before Init and the random
// generator seeded after Init. Init runs with the start-up words the test
// gives; speech finds no microphone
// here, so Init's result is false and everything before it has run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameString.h"
#include "engine/core/RRandom.h"
#include "engine/device/EEPROM_File.h"
#include "engine/scene/BehaviorRegistry.h"
#include "game/behaviours/GameAIs.h"
#include "game/model/GameState.h"
#include "tests/game/GameModelFixture.h"
#include "tests/scene/SceneTestKit.h"
#include "tests/support/DataRootScope.h"
#include "tests/support/TestStartup.h"
#include "tests/support/TempDir.h"

namespace gamestate_test {

// Installs the game's registration for the scope (and puts back what the
// program's start-up installed after).
struct GameRegistration {
  GameRegistration() { SetGameAiRegistration(RegisterGameAIs); }
  ~GameRegistration() { RunProgramStartup(); }
};

class GameScope {
 public:
  // root: a fixture folder's name, or an absolute path.
  // cardFolder: where the save card lives (a temporary folder of the scope
  // when empty), so that a later scope can read what an earlier one saved.
  explicit GameScope(std::vector<std::string> words = {}, const char* root = "gameroot",
                     const std::string& cardFolder = "")
      : clock_(2026, 3, 10),
        root_(root[0] == '/' ? std::string(root) : DataRootScope::Fixture(root)),
        words_(std::move(words)) {
    EEPROM_File::SetFileName(("host:" + (cardFolder.empty() ? card_.path : cardFolder) + "/Dorvelkin.sav").c_str());
    // No language left current by an earlier test: without "-lang" the
    // game starts on the first language, whatever ran before.
    GameString::Release();
    GameString::Init();
    game_.reset(new GameState);
    std::vector<char*> argv;
    for (std::string& w : words_) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    game_->Init(static_cast<uintptr_t>(words_.size()), reinterpret_cast<uintptr_t>(argv.data()));
    GetRandom().Seed(4242);
  }
  ~GameScope() {
    game_.reset();
    EEPROM_File::Shutdown();
  }
  GameScope(const GameScope&) = delete;
  GameScope& operator=(const GameScope&) = delete;

  GameState& operator*() { return *game_; }
  GameState* operator->() { return game_.get(); }

 private:
  scenetest::CleanRegistry registry_;
  GameRegistration registration_;
  FixedClock clock_;
  TempDir card_;
  DataRootScope root_;
  std::vector<std::string> words_;
  std::unique_ptr<GameState> game_;
};

// Runs game seconds of room frames (1/30 s each) through UpdateTime.
inline void RunRoomSeconds(GameState& game, f32 seconds) {
  const s32 frames = static_cast<s32>(seconds * 30.0f + 0.5f);
  for (s32 i = 0; i < frames; ++i) game.UpdateTime(1.0f / 30.0f);
}

// Sets every stat to a value.
inline void SetStats(GameState& game, s32 value) {
  for (s32 i = 0; i < BabyStats::kCount; ++i) {
    const s32 v = game.Baby().Stats().Get(i);
    game.Baby().Stats().Change(i, value - v, 0);
  }
}

}  // namespace gamestate_test
