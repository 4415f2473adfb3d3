#pragma once
// The physics' start-up in the engine's start-up chain (engine/core/CoreHooks.h):
// no layer below asks the physics anything, so it installs nothing and runs
// the renderer's start-up. Calling it again changes nothing.
void InstallPhysicsHooks();
