/*
 * Implements the shared menu helpers. Input tests compare the engine's per-frame press and release
 * edges with the template's mask, or read the menu's touch flags. Each callback call first checks
 * that the template's callback index is not negative. The pointer flag lives in a function-local
 * static, created on first use with the value 1.
 */
#include "game/behaviours/MenuTerms.h"

#include "engine/device/Sfx.h"
#include "engine/device/Touch.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButtonAIs.h"
#include "engine/scene/MenuProps.h"
#include "engine/scene/ProcessManager.h"

namespace menuterms {

namespace {

struct PointerState {
  s32 visible = 1;
};

// A function-local static avoids depending on initialisation order between files.
PointerState& Pointer() {
  static PointerState state;
  return state;
}

}  // namespace

NodeMenu* Template(const Menu* menu) { return menu->GetMenuTemplate(); }

// Compared with ==, so the press must match the whole SelectionButton mask, not just contain it.
bool ButtonPress(const Menu* menu) { return MenuAI_PressEdge() == Template(menu)->SelectionButton; }

bool ButtonRelease(const Menu* menu) { return MenuAI_ReleaseEdge() == Template(menu)->SelectionButton; }

bool TouchPress(const Menu* menu) { return menu->IsTouchStarted(); }

bool TouchRelease() { return RTouch::IsReleased(); }

// A rising edge only: a touch held across frames counts only on its first frame.
bool ScreenTouchStart() { return RTouch::IsTouching() && !RTouch::WasTouching(); }

bool TouchScreenTakesInput() {
  const s32 screen = Process_GetScreen(PROCESS_SELECT_CURRENT);
  // A negative screen slot means no current screen, and then no touch input is taken.
  return screen >= 0 && Process_IsTouchScreen(screen) && Process_IsIdle(PROCESS_SELECT_CURRENT);
}

bool Press(const Menu* menu) { return ButtonPress(menu) || TouchPress(menu); }

bool ReleasedOverOrAway(const Menu* menu) {
  const bool over = (menu->GetPointerBits() & MENU_PTR_OVER) != 0;
  const bool was = (menu->GetPrevPointerBits() & MENU_PTR_TOUCH_DOWN) != 0;
  const bool is = (menu->GetPointerBits() & MENU_PTR_TOUCH_DOWN) != 0;
  // Any frame with the pointer off the menu returns true, even when no touch ever began. Callers
  // use that to restore the normal look.
  return (was && !is && over) || !over;
}

void Play(Sfx* sound) {
  if (sound) sound->Play();
}

void Replay(Sfx* sound) {
  if (!sound) return;
  sound->Stop();
  sound->Play();
}

bool ActiveCheck(Menu* menu) {
  if (menu->IsActive()) return true;
  Play(Template(menu)->wrongActionSfx);
  return false;
}

bool ConfirmCheck(Menu* menu) {
  NodeMenu* t = Template(menu);
  // A negative OnConfirmAction means the menu has no confirm callback, and the press passes.
  if (t->OnConfirmAction < 0 || t->GetConfirmCallback()(menu) != 0) return true;
  Play(t->wrongActionSfx);
  return false;
}

bool Checks(Menu* menu) { return ActiveCheck(menu) && ConfirmCheck(menu); }

f32 ValueCall(Menu* menu, f32 a, f32 b) {
  NodeMenu* t = Template(menu);
  // Without an OnValue callback the arguments are ignored and 0.0 is returned.
  return t->OnValue >= 0 ? t->GetValueCallback()(a, b) : 0.0f;
}

s32 ChangeCall(Menu* menu) {
  NodeMenu* t = Template(menu);
  return t->OnChangeMe >= 0 ? t->GetChangeCallback()(menu) : 0;
}

void ActionCall(Menu* menu) {
  NodeMenu* t = Template(menu);
  if (t->OnAction >= 0) t->GetActionCallback(false)(menu, t->GetActionParams());
}

void QueueAction(Menu* menu) { MenuAI_Queue(menu, 1, false); }

// If MenuAI_Props gives nothing, only the extra action can be queued. The extra action also needs
// OnActionExtra >= 0 and another screen's props. onlyWhenFree never applies to the extra action.
void PutAction(Menu* menu, bool runAtOnce, bool onlyWhenFree) {
  NodeMenu* t = Template(menu);
  if (MenuProps* props = MenuAI_Props()) {
    if (!onlyWhenFree || !props->HasPendingAction())
      props->QueueAction(t->OnAction, menu, t->GetActionParams(), runAtOnce);
  }
  if (t->OnActionExtra < 0) return;
  if (MenuProps* other = MenuAI_OtherProps())
    other->QueueAction(t->OnActionExtra, menu, t->GetActionParamsExtra(), runAtOnce);
}

s32 GetGamePointerVisible() { return Pointer().visible; }

void SetGamePointerVisible(s32 visible) { Pointer().visible = visible; }

Menu* ParentMenu(const Actor* actor) { return actor ? Menu_Cast(actor->GetParent()) : nullptr; }

void ShowChain(Actor* actor, bool show) {
  // The count includes the actor itself, so at most kParentChainLimit actors change, counting up
  // from this one.
  for (s32 n = 0; actor && n < Actor::kParentChainLimit; ++n, actor = actor->GetParent()) actor->Show(show, false);
}

}  // namespace menuterms
