#include "engine/scene/EngineAIs.h"

#include "engine/scene/ActorTemplate.h"
#include "engine/scene/BehaviorRegistry.h"
#include "engine/scene/MenuButtonAIs.h"
#include "engine/scene/MenuWidgetAIs.h"

void RegisterEntityAIs() {}
void RegisterSwitchAIs() {}
void RegisterCameraAIs() {}
void RegisterGenericAIs() {}
void RegisterEffectAIs() {}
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
  for (const auto& ai : kMenuAIs) RegisterAI(ai.factory, Hash(ai.name), CLASS_MENU);
}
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
