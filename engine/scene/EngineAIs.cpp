#include "engine/scene/EngineAIs.h"

#include "engine/core/Hash.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/CameraAIs.h"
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

void RegisterCameraAIs() {
  RegisterAI(MakeCameraGoToAI, Hash("CameraGoTo"), CLASS_CAMERA);
  RegisterAI(MakeCameraStaticAI, Hash("CameraAI_Static"), CLASS_CAMERA);
  RegisterAI(MakeCameraStaticGoToAI, Hash("CameraStaticGoTo"), CLASS_CAMERA);
  RegisterAI(MakeCameraDynamicAI, Hash("CameraDynamic"), CLASS_CAMERA);
  RegisterAI(MakeCameraDynamicFPAI, Hash("CameraDynamicFP"), CLASS_CAMERA);
  RegisterAI(MakeCameraFollowPathAI, Hash("CameraFollowPath"), CLASS_CAMERA);
  RegisterAI(MakeCameraSequenceAI, Hash("CameraSequence"), CLASS_CAMERA);
  RegisterAI(MakeCamera2DAI, Hash("Camera2D"), CLASS_CAMERA);
  RegisterAI(MakeCameraFadeAI, Hash("CameraFade"), CLASS_CAMERA);
  RegisterAI(MakeCameraFlyModeAI, Hash("CameraFlyMode"), CLASS_CAMERA);
}

void RegisterGenericAIs() {
  RegisterAI(MakeBlinkParentAI, Hash("AI_BlinkParent"), CLASS_GENERIC);
  RegisterAI(MakeHideMeOnStartAI, Hash("AI_HideMeOnStart"), CLASS_GENERIC);
}

void RegisterEffectAIs() { RegisterAI(MakeParticlesEffectAI, Hash("AI_ParticlesEffect"), CLASS_EFFECT); }

void RegisterMenuAIs() {}

void RegisterSoundAIs() {
  RegisterAI(MakeSoundRandomAI, Hash("Random"), CLASS_SOUND);
  RegisterAI(MakeSoundRandomNoRepetitionAI, Hash("Random No Repetition"), CLASS_SOUND);
}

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
