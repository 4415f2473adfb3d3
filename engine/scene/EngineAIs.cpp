#include "engine/scene/EngineAIs.h"

void RegisterEntityAIs() {}
void RegisterSwitchAIs() {}
void RegisterCameraAIs() {}
void RegisterGenericAIs() {}
void RegisterEffectAIs() {}
void RegisterMenuAIs() {}
void RegisterSoundAIs() {}
void RegisterLayerAIs() {}

void RegisterEngineAIs() {
  RegisterEntityAIs();
  RegisterSwitchAIs();
  RegisterCameraAIs();
  RegisterGenericAIs();
  RegisterEffectAIs();
  RegisterMenuAIs();
  RegisterSoundAIs();
  RegisterLayerAIs();
}
