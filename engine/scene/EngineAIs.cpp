/*
 * Registers the engine's built-in behaviour factories with the behaviour registry, one function
 * per actor class group. Each call to RegisterAI passes a factory, the Hash of a behaviour name
 * and the class id the behaviour belongs to. RegisterEngineAIs runs every group in a fixed order.
 * The menu group is driven by a table, while the others list their calls directly.
 */
#include "engine/scene/EngineAIs.h"

#include "engine/core/Hash.h"
#include "engine/scene/ActorTemplate.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/CameraAIs.h"
#include "engine/scene/GenericAIs.h"
#include "engine/scene/LevelAIs.h"
#include "engine/scene/MenuButtonAIs.h"
#include "engine/scene/MenuWidgetAIs.h"

// Entity behaviours, all under CLASS_ENTITY. The keys are hashes of these exact strings, so
// renaming a string changes the key that templates must use to select the behaviour.
void RegisterEntityAIs() {
  RegisterAI(MakeTestAnimAI, Hash("AI_TestAnim"), CLASS_ENTITY);
  RegisterAI(MakeEntityBonusAI, Hash("AiEntityBonus"), CLASS_ENTITY);
  RegisterAI(MakeEntityRotateAI, Hash("AiEntityRotate"), CLASS_ENTITY);
  RegisterAI(MakeFollowPathAI, Hash("AI_FollowPath"), CLASS_ENTITY);
  RegisterAI(MakeAnimationsTriggerAI, Hash("Animations Trigger"), CLASS_ENTITY);
}

// A single behaviour for switch actors.
void RegisterSwitchAIs() { RegisterAI(MakeSwitchOccluderAI, Hash("SWITCH_OCCLUDER"), CLASS_SWITCH); }

// Camera behaviours, registered in the order listed under CLASS_CAMERA.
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

// Behaviours under CLASS_GENERIC.
void RegisterGenericAIs() {
  RegisterAI(MakeBlinkParentAI, Hash("AI_BlinkParent"), CLASS_GENERIC);
  RegisterAI(MakeHideMeOnStartAI, Hash("AI_HideMeOnStart"), CLASS_GENERIC);
}

// A single particle-effect behaviour under CLASS_EFFECT.
void RegisterEffectAIs() { RegisterAI(MakeParticlesEffectAI, Hash("AI_ParticlesEffect"), CLASS_EFFECT); }

// The name/factory pairs are kept in a static table, so adding a menu behaviour only needs one
// more row. Names are hashed at registration time, not when the table is built.
void RegisterMenuAIs() {
  static const struct {
    const char* name;
    BehaviorFactory factory;
  } kMenuAIs[] = {{"menuAI_UpDown", MenuAI_MakeUpDown},
                  {"menuAI_LeftRight", MenuAI_MakeLeftRight},
                  {"menuAI_ButtonLike", MenuAI_MakeButtonLike},
                  {"menuAI_ActionButton", MenuAI_MakeActionButton},
                  {"AiMenuProgressBar", MenuAI_MakeProgressBar},
                  {"AiMenuAnalogTachometer", MenuAI_MakeAnalogTachometer},
                  {"AiMenu3DScissor", MenuAI_MakeScissor},
                  {"AiMenuRotate", MenuAI_MakeRotate},
                  {"AiMenuRandomText", MenuAI_MakeRandomText},
                  {"AiDragNDrop", MenuAI_MakeDragNDrop},
                  {"AiDragNDropH", MenuAI_MakeDragNDropH},
                  {"AiDragNDropV", MenuAI_MakeDragNDropV},
                  {"AiDownNLock", MenuAI_MakeDownNLock},
                  {"AiMenuLookSelected", MenuAI_MakeLookSelected},
                  {"AiMenuPlaceHolderTarget", MenuAI_MakePlaceHolderTarget},
                  {"AiStatusBar", MenuAI_MakeStatusBar},
                  {"AiMenuChangeMeshOnSignal", MenuAI_MakeChangeMeshOnSignal},
                  {"AiExecuteAction", MenuAI_MakeExecuteAction},
                  {"AiSlideBar", MenuAI_MakeSlideBar},
                  {"AiCounter", MenuAI_MakeCounter},
                  {"Ai_ChangeMusic", MenuAI_MakeChangeMusic},
                  {"Skip Boot Screen", MenuAI_MakeSkipBoot},
                  {"AiWiiPointer", MenuAI_MakeWiiPointer}};
  // Registers the rows in table order, each under CLASS_MENU.
  for (const auto& ai : kMenuAIs) RegisterAI(ai.factory, Hash(ai.name), CLASS_MENU);
}

// Sound behaviours: the keys are hashes of the plain names "Random" and "Random No Repetition"
// under CLASS_SOUND.
void RegisterSoundAIs() {
  RegisterAI(MakeSoundRandomAI, Hash("Random"), CLASS_SOUND);
  RegisterAI(MakeSoundRandomNoRepetitionAI, Hash("Random No Repetition"), CLASS_SOUND);
}

// A single layer behaviour under CLASS_LAYER.
void RegisterLayerAIs() { RegisterAI(MakeLayerNoneAI, Hash("AI_LayerNone"), CLASS_LAYER); }

// Calls every group once, in this order. A group called twice would pass the same names to
// RegisterAI again.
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
