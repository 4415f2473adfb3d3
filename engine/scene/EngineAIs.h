#pragma once
// The engine's behaviour registration, run once by the game object's
// constructor (GameInfo.h): one function per group, called in this order:
// entity, switch, camera, generic, effect, menu, sound, layer. Each group
// appends its behaviours to the registry's list of its class id
// (BehaviorRegistry.h). The groups fill as the behaviours are built; a group
// without behaviours yet registers nothing.
void RegisterEntityAIs();
void RegisterSwitchAIs();
void RegisterCameraAIs();
void RegisterGenericAIs();
void RegisterEffectAIs();
void RegisterMenuAIs();
void RegisterSoundAIs();
void RegisterLayerAIs();

// Every group above, in order.
void RegisterEngineAIs();
