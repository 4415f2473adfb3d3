#include "engine/scene/EngineAIs.h"

#include "engine/core/Hash.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/GenericAIs.h"
#include "engine/scene/LevelAIs.h"

void RegisterEntityAIs() {
  RegisterAI(MakeTestAnimAI, Hash("AI_TestAnim"), CLASS_ENTITY);
  RegisterAI(MakeEntityBonusAI, Hash("AiEntityBonus"), CLASS_ENTITY);
  RegisterAI(MakeEntityRotateAI, Hash("AiEntityRotate"), CLASS_ENTITY);
  RegisterAI(MakeFollowPathAI, Hash("AI_FollowPath"), CLASS_ENTITY);
  RegisterAI(MakeAnimationsTriggerAI, Hash("Animations Trigger"), CLASS_ENTITY);
}

void RegisterSwitchAIs() { RegisterAI(MakeSwitchOccluderAI, Hash("SWITCH_OCCLUDER"), CLASS_SWITCH); }

void RegisterCameraAIs() {}

void RegisterGenericAIs() {
  RegisterAI(MakeBlinkParentAI, Hash("AI_BlinkParent"), CLASS_GENERIC);
  RegisterAI(MakeHideMeOnStartAI, Hash("AI_HideMeOnStart"), CLASS_GENERIC);
}

void RegisterEffectAIs() {}

void RegisterMenuAIs() {}

void RegisterSoundAIs() {}

void RegisterLayerAIs() { RegisterAI(MakeLayerNoneAI, Hash("AI_LayerNone"), CLASS_LAYER); }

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
