// The Game shared library is built from the whole of the layer libraries;
// this unit gives the linker a source of its own and wires what only the
// whole library may, as the library loads:
//   - the game's behaviour registration with the runtime, so that the export
//     GetAiList gives the game's behaviours to a tool that only loads the
//     library (the start-up chain, game/behaviours/GameHooks.h, installs the
//     same when the game runs);
//   - the game as the host's game factory: LaunchEmulator makes the game
//     (GameState) as its one game object, not the host's boot game. The
//     start-up words' "-phase n" (0 to 3) gives the baby of that phase before
//     the first screen runs, so that "-up Room_Romper -phase 2" opens the
//     romper room on the baby of the third phase (a new game started from the
//     title menu makes its own baby).
//   - the export GetMenuCallbackTables, which installs the game's six menu
//     callback tables as the game object's start does and answers them, so
//     that a tool (tools/datalint) sees their sizes and empty entries.
// The library exports only the names listed in cmake/Game.map
// (LaunchEmulator, GetAiList, GetMenuCallbackTables), which are defined with
// C linkage (extern "C") where they are written.
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/MenuCallbacks.h"
#include "game/behaviours/GameAIs.h"
#include "game/model/GameMenus.h"
#include "game/model/GameState.h"
#include "host/LaunchEmulator.h"

namespace {

class DesktopGame : public GameState {
 public:
  void Init(uintptr_t count, uintptr_t words) override {
    GameState::Init(count, words);
    if (GetStartPhase() >= 0) Baby().SetPhase(GetStartPhase());
  }
};

GameInfo* MakeDesktopGame() { return new DesktopGame; }

struct InstallGame {
  InstallGame() {
    SetGameAiRegistration(RegisterGameAIs);
    SetGameFactory(MakeDesktopGame);
  }
};
const InstallGame g_installGame;

}  // namespace

extern "C" const MenuCallbackTables* GetMenuCallbackTables() {
  InstallMenuCallbacks();
  return &Menu_GetCallbackTables();
}
