/*
 * Device start-up: installs nothing of its own, runs the core's start-up.
 */
#include "engine/device/DeviceHooks.h"

#include "engine/core/CoreHooks.h"

void InstallDeviceHooks() { InstallCoreHooks(); }
