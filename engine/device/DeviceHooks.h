#pragma once
// The devices' start-up in the engine's start-up chain (engine/core/CoreHooks.h):
// the core asks the devices nothing, so it installs nothing and runs the
// core's start-up. Calling it again changes nothing.
void InstallDeviceHooks();
