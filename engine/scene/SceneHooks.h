#pragma once
// What the scene runtime installs into the layers below it at start-up:
// the renderer's current screen and its sprite table (the screen slots of the
// process manager), the node that places an actor (View::SetFromObject) and
// the car's hooks (entity damage, pick-ups, the checkpoints' view of the
// race's cars; Car.h).
// Calling it again changes nothing.
void InstallSceneHooks();
