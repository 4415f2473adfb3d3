#pragma once
// The scene runtime's start-up in the engine's start-up chain
// (engine/core/CoreHooks.h): the physics' start-up (and so the renderer's
// and the devices'), then what the layers below ask the scene runtime:
//   - the renderer's current screen and its sprite table (the screen slots
//     of the process manager);
//   - the node that places an actor (View::SetFromObject);
//   - the touch point's questions: whether the screen whose process runs
//     takes pointer input and whether no process change is under way (with
//     the renderer's screen sizes);
//   - the car's hooks (entity damage, pick-ups, the checkpoints' view of the
//     race's cars; Car.h).
// Calling it again changes nothing.
void InstallSceneHooks();
