#pragma once
// What the scene runtime installs into the layers below it at start-up:
// the renderer's current screen and its sprite table (the screen slots of the
// process manager), and the node that places an actor (View::SetFromObject).
// Calling it again changes nothing.
void InstallSceneHooks();
