#include "engine/scene/SceneHooks.h"

#include "engine/render/FrameServices.h"
#include "engine/render/View.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Car.h"
#include "engine/scene/ProcessManager.h"

namespace {

s32 CurrentScreen() { return Process_GetScreen(PROCESS_SELECT_CURRENT); }
OAM_Class* CurrentSpriteTable() { return Process_GetOAM(PROCESS_SELECT_CURRENT); }
const RPivot* ActorPlacement(const Actor* actor) { return actor ? actor->GetPivot() : nullptr; }

}  // namespace

void InstallSceneHooks() {
  static const BlueRoses::ScreenHooks kScreens = {CurrentScreen, CurrentSpriteTable};
  BlueRoses::SetScreenHooks(&kScreens);
  View::SetPlacementHook(ActorPlacement);
  Car_InstallHooks();
}
