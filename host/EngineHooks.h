#pragma once
// The top of the engine's start-up chain (engine/core/CoreHooks.h), which
// LaunchEmulator runs before the host window exists: the scene runtime's
// start-up (and through it every layer's below), then what the engine asks
// the host: the directory tools ask the progress bar whether to abort, the
// renderer's start makes the views forget the current one, and the level
// data plays video backgrounds in the current GL view.
// Calling it again changes nothing.
void InstallEngineHooks();
