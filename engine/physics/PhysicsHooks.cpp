/*
 * Installs no physics hooks of its own and runs only the renderer's start-up.
 */
#include "engine/physics/PhysicsHooks.h"

#include "engine/render/RenderHooks.h"

void InstallPhysicsHooks() { InstallRenderHooks(); }
