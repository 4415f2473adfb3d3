/*
 * Defines the core's start-up function; its body is empty, so it installs nothing.
 */
#include "engine/core/CoreHooks.h"

void InstallCoreHooks() {}
