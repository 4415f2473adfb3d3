// The Game shared library is built from the whole of the layer libraries;
// this unit gives the linker a source of its own and wires what only the
// whole library may: it installs the game's behaviour registration with the
// runtime (the game object runs it after the engine's, the export GetAiList
// runs it again). The library exports only the names listed in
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
