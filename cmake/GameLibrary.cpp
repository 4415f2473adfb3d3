// The Game shared library is built from the whole of the layer libraries;
// this unit gives the linker a source of its own and wires what only the
// whole library may: it installs the game's behaviour registration with the
// runtime as the library loads, so that the export GetAiList gives the
// game's behaviours to a tool that only loads the library (the start-up
// chain, game/behaviours/GameHooks.h, installs the same when the game runs). The library exports only the names listed in
// cmake/Game.map (LaunchEmulator, GetAiList), which are defined with C
// linkage (extern "C") where they are written.
#include "engine/scene/BehaviorRegistry.h"
#include "game/behaviours/GameAIs.h"

namespace {

struct InstallGameRegistration {
  InstallGameRegistration() { SetGameAiRegistration(RegisterGameAIs); }
};
const InstallGameRegistration g_installGameRegistration;

}  // namespace
