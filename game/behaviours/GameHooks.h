#pragma once
// The game's start-up in the engine's start-up chain (engine/core/CoreHooks.h):
// the scene runtime's start-up (and so that of every engine layer), then what
// the engine asks the game:
//   - the game's behaviour registration (BehaviorRegistry.h), which the game
//     object runs after the engine's and the export GetAiList runs again.
// The host's start-up (InstallEngineHooks) runs it before anything of the
// game exists. Calling it again changes nothing.
void InstallGameHooks();
