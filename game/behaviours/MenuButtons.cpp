/*
 * Supplies the game's menu button behaviours. These are pointer sprites that track a pad or hide
 * the pointer, and a sprite that follows touches while its parent menu is selected. There are also
 * touch hold and touch execute buttons, action and selection buttons firing the template's value,
 * action and change calls, and a few plain or self-hiding menus. Each data class derives from
 * MenuButtonAI and gives handlers and conditions to the constant state tables. The pointer
 * behaviours share the game pointer's visibility flag: other behaviours clear it, and the
 * pointer's loop reads it and sets it again.
 */
#include "game/behaviours/MenuButtons.h"

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/device/Input.h"
#include "engine/device/Touch.h"
#include "engine/render/ScreenMapping.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/CommonAIs.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButtonAIs.h"
#include "engine/scene/MenuProps.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/REventTable.h"
#include "game/behaviours/AI_Process.h"
#include "game/behaviours/GameStates.h"
#include "game/behaviours/MenuTerms.h"

using namespace menuterms;

namespace {

// The owner is an Actor; going through Actor* lets the static_cast to Menu apply any base-class
// adjustment.
Menu* M(void* owner) { return static_cast<Menu*>(static_cast<Actor*>(owner)); }

// "AiWiiGamePointer".
class AiMenuPointerData final : public MenuButtonAI {
 public:
  // A template without AI data leaves the pad number and both offsets at 0.
  void Init(void* owner) {
    Menu* m = M(owner);
    NodeEvent* t = m->GetTemplate();
    if (AiHasData(t)) {
      controllerId_ = AiGetS32(t, "ControllerID", 0);
      offsetX_ = AiGetS32(t, "OffSetX", 0);
      offsetY_ = AiGetS32(t, "OffSetY", 0);
    }
    m->Show(true, false);
  }
  // With a pad, the sprite sits at the pad's position plus the offsets; a pad at (300, 200) with
  // OffSetX 10 gives x 310.
  void Loop(void* owner) {
    Menu* m = M(owner);
    Input* pad = Input::Get(controllerId_);
    if (!pad) {
      if (!reported_)
        LogError(LOG_BEHAVIOURS, "AiWiiGamePointer: no pad %d for the pointer of actor %d; the pointer stays hidden",
                 controllerId_, static_cast<s32>(m->GetId()));
      reported_ = 1;
      m->Hide(false);
      return;
    }
    m->GetTransform().SetScreenPos(pad->current.x + offsetX_, pad->current.y + offsetY_);
    if (pad->connection == Input::NO_REMOTE || GetSystemState() == 10) {
      m->Hide(false);
    } else {
      // Shows the sprite only if no behaviour cleared the shared flag since this loop last set it,
      // so one clear hides it for one run of this loop.
      m->Show(GetGamePointerVisible() != 0, false);
      SetGamePointerVisible(1);
    }
  }

 private:
  s32 controllerId_ = 0;
  s32 offsetX_ = 0;
  s32 offsetY_ = 0;
  // Keeps the missing-pad error to one log per behaviour; it is never reset.
  u8 reported_ = 0;
};

// "AiWiiGamePointerInvisible".
class AiMenuPointerInvisibleData final : public MenuButtonAI {
 public:
  void Init(void* owner) {
    NodeEvent* t = M(owner)->GetTemplate();
    // Any nonzero AlwaysInvisible becomes 1. Without it, the pointer is hidden only while the
    // touch screen is being touched.
    if (AiHasData(t)) alwaysInvisible_ = AiGetS32(t, "AlwaysInvisible", 0) != 0 ? 1 : 0;
  }
  void Loop(void* owner) {
    Menu* m = M(owner);
    const bool shown = (m->GetFlags() & ACTOR_HIDDEN) == 0;
    if ((shown && alwaysInvisible_) || (TouchScreenTakesInput() && RTouch::IsTouching())) SetGamePointerVisible(0);
  }

 private:
  u8 alwaysInvisible_ = 0;
};

// Off screen, where an unused sprite is parked.
void Park(Menu* m) { m->GetTransform().SetScreenPos(-BlueRoses::GetLogicalWidth(), -BlueRoses::GetLogicalHeight()); }

// A menu without a parent menu never counts as selected.
bool ParentSelected(Menu* m) {
  const Menu* parent = ParentMenu(m);
  return parent && parent->GetImageState() == MENU_LOOK_SELECTED;
}

// "FollowCursor if par act".
class FollowCursorData final : public MenuButtonAI {
 public:
  // Index of the wait state in kFollowCursor, which Loop sets directly when the parent loses its
  // selected look.
  enum : u8 { kWait = 1 };
  void Init(void* owner) {
    if (REventTable* tl = M(owner)->GetTimeline()) {
      tl->SetPlayMode(0);
      tl->SetFramerate(0);
    }
  }
  s32 ParentActive(void* owner) { return ParentSelected(M(owner)); }
  // While the parent stays selected, the sprite follows the touch point and clears the pointer
  // flag so the pad pointer hides. With no touch the sprite is parked.
  void Loop(void* owner) {
    Menu* m = M(owner);
    if (!ParentSelected(m)) {
      Park(m);
      if (CBehavior* b = m->GetBehavior()) b->SetState(kWait);
      return;
    }
    if (RTouch::IsTouching()) {
      RTouchPos p;
      RTouch::GetPos(&p);
      m->GetTransform().SetScreenPos(p.x, p.y);
      SetGamePointerVisible(0);
    } else {
      Park(m);
    }
  }
  // The screen's process asks the sprite to go (no process of the game
  // does).
  s32 ProcessAsks(void*) {
    const AI_Process* process = AI_Process::OfScreen(PROCESS_SELECT_CURRENT);
    return process && process->GetState() != 0;
  }
  // Final state: the sprite is parked off screen and the menu deactivated, and kStay keeps the
  // behaviour here.
  void Disable(void* owner) {
    Menu* m = M(owner);
    Park(m);
    m->Deactivate();
  }
};

// "OnTouchPress".
class OnTouchPressData final : public MenuButtonAI {
 public:
  // The value call receives 1 here and 0 from ReleaseTest, so the receiver sees the button held
  // for as long as the touch lasts.
  s32 PressTest(void* owner) {
    Menu* m = M(owner);
    if (!TouchPress(m) || Template(m)->OnValue < 0 || !Checks(m)) return 0;
    Play(Template(m)->actionSfx);
    MenuAI_Rumble();
    ValueCall(m, 1.0f, 0.0f);
    m->SetImageState(MENU_LOOK_SELECTED);
    return 1;
  }
  s32 ReleaseTest(void* owner) {
    Menu* m = M(owner);
    if (!ReleasedOverOrAway(m)) return 0;
    Replay(Template(m)->actionSfx);
    ValueCall(m, 0.0f, 0.0f);
    m->SetImageState(MENU_LOOK_NORMAL);
    return 1;
  }
};

// "OnTouchExecuteOnAction".
class OnTouchExecuteData final : public MenuButtonAI {
 public:
  // Unlike OnTouchPress, the touch start is tested with ScreenTouchStart and the template's action
  // is called rather than its value.
  s32 TouchTest(void* owner) {
    Menu* m = M(owner);
    if (!TouchScreenTakesInput() || !ScreenTouchStart() || Template(m)->OnAction < 0 || !Checks(m)) return 0;
    Play(Template(m)->actionSfx);
    MenuAI_Rumble();
    ActionCall(m);
    m->SetImageState(MENU_LOOK_SELECTED);
    return 1;
  }
  // Calls the action again, so one touch runs it twice: at its start and at its release.
  s32 UntouchTest(void* owner) {
    Menu* m = M(owner);
    if (!TouchScreenTakesInput() || !TouchRelease()) return 0;
    Replay(Template(m)->actionSfx);
    ActionCall(m);
    m->SetImageState(MENU_LOOK_NORMAL);
    return 1;
  }
};

// What "ActionButton+OnChange" and "SelButton+OnChange" share.
class ActionButtonBase : public MenuButtonAI {
 public:
  // The action test: an action, a press, both checks; then "SFX_Action"
  // and the rumble request.
  s32 ActionTest(void* owner) {
    Menu* m = M(owner);
    NodeMenu* t = Template(m);
    // A button with neither OnAction nor OnActionExtra never fires.
    if ((t->OnAction < 0 && t->OnActionExtra < 0) || !Press(m) || !Checks(m)) return 0;
    Play(t->actionSfx);
    MenuAI_Rumble();
    return 1;
  }
  // The pressed work: the value call and the queued action when enabled,
  // the normal look on a release.
  void Pressed(void* owner) {
    Menu* m = M(owner);
    // A disabled button skips both calls. The value passed is the template's MenuID as a float
    // with its ExtraValue, so MenuID 3 gives 3.0f.
    if (m->IsEnabled()) {
      NodeMenu* t = Template(m);
      if (t->OnValue >= 0) ValueCall(m, static_cast<f32>(t->MenuID), t->ExtraValue);
      QueueAction(m);
    }
    if (ButtonRelease(m) || TouchRelease()) m->SetImageState(MENU_LOOK_NORMAL);
  }
  void Change(void* owner) { ChangeCall(M(owner)); }
};

// "ActionButton+OnChange".
class ActionButtonOnChangeData final : public ActionButtonBase {
 public:
  // An enabled button resets to the normal look each frame and, while pressed, takes the selected
  // look, plays the selection sound and broadcasts its id. A disabled one switches to the disabled
  // look once. ChangeCall runs either way.
  void Released(void* owner) {
    Menu* m = M(owner);
    if (m->IsEnabled()) {
      m->SetImageState(MENU_LOOK_NORMAL);
      if (Press(m)) {
        m->SetImageState(MENU_LOOK_SELECTED);
        Play(Template(m)->selectionSfx);
        MenuAI_BroadcastId(m);
      }
    } else if (m->GetImageState() != MENU_LOOK_DISABLED) {
      m->SetImageState(MENU_LOOK_DISABLED);
    }
    ChangeCall(m);
  }
};

// "SelButton+OnChange".
class SelButtonOnChangeData final : public ActionButtonBase {
 public:
  // Runs the change call, then enters the selected state when MenuAI_CheckSelected answers true.
  s32 EnterSelected(void* owner) {
    Menu* m = M(owner);
    ChangeCall(m);
    return MenuAI_CheckSelected(m);
  }
  void Selected(void* owner) {
    Menu* m = M(owner);
    NodeMenu* t = Template(m);
    if (t->OnValue >= 0) {
      // The value call's result names the voice to select. When it differs from this button's
      // MenuID, the props' current voice moves to it, narrowed to s8.
      const s32 voice = static_cast<s32>(ValueCall(m, static_cast<f32>(t->MenuID), t->ExtraValue));
      if (voice != t->MenuID)
        if (MenuProps* props = MenuAI_Props()) props->SetCurrentVoice(static_cast<s8>(voice));
    }
    ChangeCall(m);
  }
  s32 PickedWhenEnabled(void* owner) {
    Menu* m = M(owner);
    return m->IsEnabled() && MenuAI_CheckPicked(m);
  }
  // The active state lasts until the screen's exit reaches it (the frame
  // after the request): its action is queued once, on the first frame, so
  // that one press never runs it twice.
  void Active(void* owner) {
    Menu* m = M(owner);
    // Repeated every frame the button stays active and enabled.
    if (m->IsEnabled())
      if (MenuProps* props = MenuAI_Props()) props->SetExitRequest(true);
    if (activeQueued_) {
      if (ButtonRelease(m) || TouchRelease()) m->SetImageState(MENU_LOOK_NORMAL);
      return;
    }
    activeQueued_ = 1;
    Pressed(owner);
  }
  s32 Fired(void* owner) {
    if (!ActionTest(owner)) return 0;
    // Reset at each entry into the active state, so every new press queues its action again on its
    // first active frame.
    activeQueued_ = 0;
    return 1;
  }

 private:
  u8 activeQueued_ = 0;
};

// "Marker OnChange", "NONE", "HandWriting".
class PlainMenuData final : public MenuButtonAI {
 public:
  void Change(void* owner) { ChangeCall(M(owner)); }
};

// "AI_Menu_HideMeOnStart".
class HideMeOnStartData final : public MenuButtonAI {
 public:
  void Init(void* owner) { M(owner)->Hide(true); }
  // Hides the menu again whenever its parent is visible; a menu without a parent is hidden only by
  // Init.
  void Loop(void* owner) {
    Menu* m = M(owner);
    const Actor* parent = m->GetParent();
    if (parent && !(parent->GetFlags() & ACTOR_HIDDEN)) m->Hide(true);
  }
};

// State tables.

typedef AiMenuPointerData Ptr;
// Init runs once and leaves for the loop, which kStay keeps running every frame.
const BehaviorState kPointer[] = {{AsHandler(&Ptr::Init), gamestates::kTo<1>, 1, "AI_WIIGAMEPOINTER_INIT"},
                                  {AsHandler(&Ptr::Loop), gamestates::kStay, 1, "AI_WIIGAMEPOINTER_LOOP"}};

typedef AiMenuPointerInvisibleData Inv;
const BehaviorState kPointerInvisible[] = {
    {AsHandler(&Inv::Init), gamestates::kTo<1>, 1, "AI_WIIGAMEPOINTERVISIBLE_INIT"},
    {AsHandler(&Inv::Loop), gamestates::kStay, 1, "AI_WIIGAMEPOINTERVISIBLE_LOOP"}};

typedef FollowCursorData Fc;
// The wait state has no handler; it moves to the loop (2) once the parent menu is selected.
const BehaviorTransition kFcWait[] = {{AsCondition(&Fc::ParentActive), -1.0f, 2}};
// A nonzero state of the screen's process moves the loop to the disable state (3).
const BehaviorTransition kFcLoop[] = {{AsCondition(&Fc::ProcessAsks), -1.0f, 3}};
const BehaviorState kFollowCursor[] = {{AsHandler(&Fc::Init), gamestates::kTo<1>, 1, "AI_MENUFOLLOWTP_INIT"},
                                       {nullptr, kFcWait, 1, "AI_MENUFOLLOWTP_WAIT"},
                                       {AsHandler(&Fc::Loop), kFcLoop, 1, "AI_MENUFOLLOWTP_LOOP"},
                                       {AsHandler(&Fc::Disable), gamestates::kStay, 1, "AI_MENUFOLLOWTP_DISABLE"}};

// Enter and exit transitions shared by the hold buttons.
const BehaviorTransition kEnteredTo2[] = {{AsCondition(&MenuButtonAI::Entered), -1.0f, 2}};

typedef OnTouchPressData Otp;
const BehaviorTransition kOtpNormal[] = {{AsCondition(&Otp::PressTest), -1.0f, 3},
                                         {AsCondition(&MenuButtonAI::Exit), -1.0f, 4}};
const BehaviorTransition kOtpPressed[] = {{AsCondition(&Otp::ReleaseTest), -1.0f, 2},
                                          {AsCondition(&MenuButtonAI::Exit), -1.0f, 4}};
// States are 0 init, 1 enter animation until Entered, 2 normal, 3 pressed and 4 exit animation.
// State 4 transitions to itself, so it reruns each frame with its timer restarted.
const BehaviorState kOnTouchPress[] = {
    {AsHandler(&MenuButtonAI::StartWithoutVoice), gamestates::kTo<1>, 1, "AI_MENU_ONTOUCHPRESS_INIT"},
    {AsHandler(&MenuButtonAI::EnterAnimation), kEnteredTo2, 1, "AI_MENU_ONTOUCHPRESS_ENTER_ANIM"},
    {nullptr, kOtpNormal, 2, "AI_MENU_ONTOUCHPRESS_NORMAL"},
    {nullptr, kOtpPressed, 2, "AI_MENU_ONTOUCHPRESS_PRESSED"},
    {nullptr, gamestates::kTo<4>, 1, "AI_MENU_ONTOUCHPRESS_EXIT_ANIM"}};

typedef OnTouchExecuteData Ote;
const BehaviorTransition kOteNormal[] = {{AsCondition(&Ote::TouchTest), -1.0f, 3},
                                         {AsCondition(&MenuButtonAI::Exit), -1.0f, 4}};
const BehaviorTransition kOtePressed[] = {{AsCondition(&Ote::UntouchTest), -1.0f, 2},
                                          {AsCondition(&MenuButtonAI::Exit), -1.0f, 4}};
// Same layout as kOnTouchPress, using the touch-start and touch-release tests.
const BehaviorState kOnTouchExecute[] = {
    {AsHandler(&MenuButtonAI::StartWithoutVoice), gamestates::kTo<1>, 1, "AI_MENU_ONTOUCHPRESSEXECUTE_INIT"},
    {AsHandler(&MenuButtonAI::EnterAnimation), kEnteredTo2, 1, "AI_MENU_ONTOUCHPRESSEXECUTE_ENTER_ANIM"},
    {nullptr, kOteNormal, 2, "AI_MENU_ONTOUCHPRESSEXECUTE_NORMAL"},
    {nullptr, kOtePressed, 2, "AI_MENU_ONTOUCHPRESSEXECUTE_PRESSED"},
    {nullptr, gamestates::kTo<4>, 1, "AI_MENU_ONTOUCHPRESSEXECUTE_EXIT_ANIM"}};

typedef ActionButtonOnChangeData Abc;
const BehaviorTransition kAbcReleased[] = {{AsCondition(&Abc::ActionTest), -1.0f, 3},
                                           {AsCondition(&MenuButtonAI::Exit), -1.0f, 4}};
// The pressed state (3) runs Pressed once and returns to released (2), so each successful
// ActionTest gives one value call and one queued action.
const BehaviorState kActionButtonOnChange[] = {
    {AsHandler(&MenuButtonAI::StartWithoutVoice), gamestates::kTo<1>, 1, "AI_MENUACTCHG_INIT"},
    {AsHandler(&MenuButtonAI::EnterAnimation), kEnteredTo2, 1, "AI_MENUACTCHG_ENTER_ANIM"},
    {AsHandler(&Abc::Released), kAbcReleased, 2, "AI_MENUACTCHG_RELEASED"},
    {AsHandler(&Abc::Pressed), gamestates::kTo<2>, 1, "AI_MENUACTCHG_PRESSED"},
    {nullptr, gamestates::kTo<4>, 1, "AI_MENUACTCHG_EXIT_ANIM"}};

typedef SelButtonOnChangeData Sbc;
const BehaviorTransition kSbcEnter[] = {{AsCondition(&Sbc::EnterSelected), -1.0f, 2},
                                        {AsCondition(&MenuButtonAI::NotSelectedOnEntry), -1.0f, 3}};
const BehaviorTransition kSbcSelected[] = {{AsCondition(&MenuButtonAI::Deselected), -1.0f, 3},
                                           {AsCondition(&Sbc::Fired), -1.0f, 4},
                                           {AsCondition(&MenuButtonAI::Exit), -1.0f, 5}};
const BehaviorTransition kSbcDeselected[] = {{AsCondition(&Sbc::PickedWhenEnabled), -1.0f, 2},
                                             {AsCondition(&MenuButtonAI::ExitWhenDisabled), -1.0f, 5}};
const BehaviorTransition kSbcActive[] = {{AsCondition(&MenuButtonAI::Exit), -1.0f, 5}};
// States are 0 init with voice, 1 enter animation, 2 selected, 3 deselected, 4 active and 5 exit
// animation. From selected, losing the selection goes to 3, a fired action to 4 and an exit to 5.
// From deselected, an enabled pick returns to 2 and an exit while disabled goes to 5.
const BehaviorState kSelButtonOnChange[] = {
    {AsHandler(&MenuButtonAI::StartWithVoice), gamestates::kTo<1>, 1, "AI_MENUSELCHG_INIT"},
    {AsHandler(&MenuButtonAI::EnterAnimation), kSbcEnter, 2, "AI_MENUSELCHG_ENTER_ANIM"},
    {AsHandler(&Sbc::Selected), kSbcSelected, 3, "AI_MENUSELCHG_SELECTED"},
    {AsHandler(&Sbc::Change), kSbcDeselected, 2, "AI_MENUSELCHG_DESELECTED"},
    {AsHandler(&Sbc::Active), kSbcActive, 1, "AI_MENUSELCHG_ACTIVE"},
    {nullptr, gamestates::kStay, 1, "AI_MENUSELCHG_EXIT_ANIM"}};

typedef PlainMenuData Pm;
// The loop transitions to itself at time 0, so Change runs every frame.
const BehaviorState kMarkerOnChange[] = {{nullptr, gamestates::kTo<1>, 1, "AI_MarkerOnChange_INIT"},
                                         {AsHandler(&Pm::Change), gamestates::kTo<1>, 1, "AI_MarkerOnChange_LOOP"}};
// No handler and a transition that never fires, so the menu does nothing.
const BehaviorState kNone[] = {{nullptr, gamestates::kStay, 1, "AI_MENU_NONE_LOOP"}};
const BehaviorState kHandWriting[] = {{nullptr, gamestates::kStay, 1, "AI_MENU_HANDWRITING_LOOP"}};

typedef HideMeOnStartData Hide;
const BehaviorState kHideMeOnStart[] = {
    {AsHandler(&Hide::Init), gamestates::kTo<1>, 1, "AI_Menu_HideMeOnStart_INIT"},
    {AsHandler(&Hide::Loop), gamestates::kStay, 1, "AI_Menu_HideMeOnStart_LOOP"}};

}  // namespace

// Each call builds a new data object, so no two menus share behaviour state.
CBehavior* MakeGamePointer() { return gamestates::Make(kPointer, new AiMenuPointerData); }
CBehavior* MakeGamePointerInvisible() { return gamestates::Make(kPointerInvisible, new AiMenuPointerInvisibleData); }
CBehavior* MakeFollowCursor() { return gamestates::Make(kFollowCursor, new FollowCursorData); }
CBehavior* MakeOnTouchPress() { return gamestates::Make(kOnTouchPress, new OnTouchPressData); }
CBehavior* MakeOnTouchExecute() { return gamestates::Make(kOnTouchExecute, new OnTouchExecuteData); }
CBehavior* MakeActionButtonOnChange() { return gamestates::Make(kActionButtonOnChange, new ActionButtonOnChangeData); }
CBehavior* MakeSelButtonOnChange() { return gamestates::Make(kSelButtonOnChange, new SelButtonOnChangeData); }
CBehavior* MakeMarkerOnChange() { return gamestates::Make(kMarkerOnChange, new PlainMenuData); }
CBehavior* MakeMenuNone() { return gamestates::Make(kNone, new PlainMenuData); }
CBehavior* MakeHandWriting() { return gamestates::Make(kHandWriting, new PlainMenuData); }
CBehavior* MakeHideMeOnStart() { return gamestates::Make(kHideMeOnStart, new HideMeOnStartData); }
