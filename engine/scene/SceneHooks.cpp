/*
 * Implements InstallSceneHooks by wrapping the process manager's current screen slot, its sprite
 * table, its touch-screen and idle queries, and each actor's pivot in small adapters. These are
 * handed to the renderer's screen hooks, the view's placement hook and the touch hooks, after the
 * physics hooks are installed and before the car's.
 */
#include "engine/scene/SceneHooks.h"

#include "engine/device/Touch.h"
#include "engine/physics/PhysicsHooks.h"
#include "engine/render/FrameServices.h"
#include "engine/render/RenderHooks.h"
#include "engine/render/View.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Car.h"
#include "engine/scene/ProcessManager.h"

namespace {

s32 CurrentScreen() { return Process_GetScreen(PROCESS_SELECT_CURRENT); }
OAM_Class* CurrentSpriteTable() { return Process_GetOAM(PROCESS_SELECT_CURRENT); }
// A null actor yields a null pivot instead of being dereferenced.
const RPivot* ActorPlacement(const Actor* actor) { return actor ? actor->GetPivot() : nullptr; }
bool CurrentScreenTakesTouch() { return Process_IsTouchScreen(Process_GetScreen(PROCESS_SELECT_CURRENT)); }

}  // namespace

void InstallSceneHooks() {
  InstallPhysicsHooks();
  // The hook tables are function-local statics, so the pointers handed over stay valid for the
  // whole run, and a second call hands over the same tables again.
  static const BlueRoses::ScreenHooks kScreens = {CurrentScreen, CurrentSpriteTable};
  BlueRoses::SetScreenHooks(&kScreens);
  View::SetPlacementHook(ActorPlacement);
  static const TouchHooks kTouch = {CurrentScreenTakesTouch, Process_IsIdle, RenderScreenSize, RenderLogicalSize};
  RTouch::SetHooks(&kTouch);
  Car_InstallHooks();
}
