/*
 * Implements the menu behaviours as small steps that read pad 0's edges, the touch state and the
 * screen's MenuProps, then change a menu's phase, look and queued action. MenuButtonAI wraps these
 * steps as handlers and conditions, and five state tables are built from them into CBehavior
 * objects. A menu moves from NEW to ENTERING in the init step, to ENTERED once its entry animation
 * settles, then through press or selection states to queuing its action and on to the exit
 * animation. The only state a behaviour keeps beyond the menu and props is MenuButtonAI's
 * m_queued. PressLook and Navigate clear it, and QueueAndRequestExit sets it.
 */
#include "engine/scene/MenuButtonAIs.h"

#include "engine/core/Platform.h"
#include "engine/device/Input.h"
#include "engine/device/Sfx.h"
#include "engine/device/Touch.h"
#include "engine/scene/Actor.h"
#include "engine/scene/Channel.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuProps.h"
#include "engine/scene/ProcessManager.h"
#include "engine/scene/REventTable.h"

namespace {

// The owner must be a Menu; the cast is unchecked.
Menu* M(void* owner) { return static_cast<Menu*>(owner); }
NodeMenu* T(Menu* m) { return m->GetMenuTemplate(); }

// This compares the whole press edge with ==, so it holds only when exactly those buttons were
// pressed. With mask 1, pressing A and B together gives 3, which is false.
bool PressedWith(u16 mask) { return MenuAI_PressEdge() == mask; }
bool ReleasedWith(u16 mask) { return MenuAI_ReleaseEdge() == mask; }

// Timeline bit: the timeline has reached its end.
constexpr u8 kTimelineEnded = 0x01;

// The timeline plays once to its end (the exit animation).
void PlayOnce(Menu* m) {
  if (REventTable* tl = m->GetTimeline()) tl->SetPlayMode(0);
}

}  // namespace

// Returns 0 when there is no pad 0, so every edge test then fails unless its mask is 0.
u32 MenuAI_PressEdge() {
  Input* pad = Input::Get(0);
  return pad ? pad->Pressed() : 0;
}

u32 MenuAI_ReleaseEdge() {
  Input* pad = Input::Get(0);
  return pad ? pad->Released() : 0;
}

// Rumble is requested only on a pad whose flags include FLAG_RUMBLE.
void MenuAI_Rumble() {
  Input* pad = Input::Get(0);
  if (pad && (pad->flags & Input::FLAG_RUMBLE)) pad->current.rumble = 1;
}

void MenuAI_PlaySfx(Sfx* sfx) {
  if (sfx) sfx->Play();
}

MenuProps* MenuAI_Props() { return MenuProps::Get(PROCESS_SELECT_CURRENT); }
// Returns null on a single screen, so the extra action is never queued there.
MenuProps* MenuAI_OtherProps() { return IsDualScreen() ? MenuProps::Get(PROCESS_SELECT_OTHER) : nullptr; }

// True only on the update when a touch ends, and only when the current screen exists (screen >=
// 0), is a touch screen and is idle.
bool MenuAI_TouchReleasedOnIdleScreen() {
  const s32 screen = Process_GetScreen(PROCESS_SELECT_CURRENT);
  return screen >= 0 && Process_IsTouchScreen(screen) && Process_IsIdle(PROCESS_SELECT_CURRENT) &&
         RTouch::WasTouching() && !RTouch::IsTouching();
}

// Without overwrite, an action already pending is kept and this one is dropped. The main action is
// queued whatever OnAction holds; only the extra action is skipped at -1.
void MenuAI_Queue(Menu* menu, u8 runAtOnce, bool overwrite) {
  NodeMenu* t = T(menu);
  if (MenuProps* props = MenuAI_Props()) {
    if (overwrite || !props->HasPendingAction())
      props->QueueAction(t->OnAction, menu, t->GetActionParams(), runAtOnce);
  }
  if (t->OnActionExtra == -1) return;
  if (MenuProps* other = MenuAI_OtherProps()) {
    if (overwrite || !other->HasPendingAction())
      other->QueueAction(t->OnActionExtra, menu, t->GetActionParamsExtra(), runAtOnce);
  }
}

// The MenuID is widened to s32 and sent as a 4-byte payload; without a channel nothing is sent.
void MenuAI_BroadcastId(Menu* menu) {
  Channel* channel = menu->GetChannel();
  if (!channel) return;
  const s32 id = T(menu)->MenuID;
  channel->Broadcast(menu, -1, &id, sizeof id);
}

void MenuAI_MarkChannel(Menu* menu, u8 flags) {
  if (Channel* channel = menu->GetChannel()) channel->AddMemberFlags(menu, flags);
}

// The steps.

void MenuAI_Init(Menu* menu) {
  if (!menu) return;
  menu->userTime = 0.0f;
  menu->SetPhase(MENU_PHASE_ENTERING);
}

// A voice is added only for MenuID >= 0. An enabled menu adds -1 and a disabled one adds its
// MenuID.
void MenuAI_InitVoice(Menu* menu) {
  if (!menu) return;
  NodeMenu* t = T(menu);
  if (t->MenuID >= 0) {
    if (MenuProps* props = MenuAI_Props()) {
      props->AddVoice(menu->IsEnabled() ? -1 : t->MenuID, 0);
      props->AddEntered();
    }
  }
  MenuAI_Init(menu);
  // The value callback gets (option, option count), and its result is truncated, then clamped.
  // With OptNum 3 and a result of 3.7, the option becomes 3 and then 2.
  if (t->OptNum > 1 && t->OnValue >= 0) {
    const f32 v = t->GetValueCallback()(static_cast<f32>(menu->GetOption()), static_cast<f32>(t->OptNum));
    menu->SetOption(static_cast<s8>(v), false);
    menu->RefreshText(false);
  }
  MenuAI_MarkChannel(menu, CHANNEL_SEND);
}

void MenuAI_EnterAnim(Menu* menu) {
  if (!menu) return;
  if (REventTable* tl = menu->GetTimeline()) {
    // Position, rotation and scale tracks: each is done inside its loop;
    // one that is not keeps the menu entering while the timeline runs.
    for (u8 type = 0; type <= 2; ++type) {
      const REvent* track = tl->FindEvent(type);
      if (!track) continue;
      // With loopStart 10, loopStop 20 and time 15 the track is done. At time 5 it is not, so
      // unless the timeline has ended the phase stays ENTERING.
      const bool done = track->loopStop >= 0 && track->loopStart <= track->time && track->time <= track->loopStop;
      if (!done && !(menu->GetTimelineState() & kTimelineEnded)) return;
    }
  }
  menu->SetPhase(MENU_PHASE_ENTERED);
}

// A disabled menu is forced to the disabled look and nothing else happens. On the Wii the look
// follows the press or the pointer's hover. Elsewhere a press selects the menu, while the normal
// look returns only on a release edge, a touch release or from the disabled look.
void MenuAI_TrackPress(Menu* menu) {
  if (!menu) return;
  if (!menu->IsEnabled()) {
    if (menu->GetImageState() != 2) menu->SetImageState(2);
    return;
  }
  const u16 button = T(menu)->SelectionButton;
  const bool pressed = PressedWith(button) || menu->IsTouchStarted();
  if (GetPlatform() == PLATFORM_WII) {
    if (!pressed && !(menu->GetPointerBits() & MENU_PTR_OVER)) {
      menu->SetImageState(0);
    } else {
      // Rumble only on the switch to the selected look, not on every update while held.
      if (menu->GetImageState() != 1) MenuAI_Rumble();
      menu->SetImageState(1);
    }
    return;
  }
  if (!pressed) {
    if (ReleasedWith(button) || RTouch::IsReleased() || menu->GetImageState() == 2) menu->SetImageState(0);
    return;
  }
  if (GetPlatform() == PLATFORM_BADA && menu->GetImageState() != 1) MenuAI_Rumble();
  menu->SetImageState(1);
}

// Returns 1 only for a menu in the ENTERED phase; a null menu gives 0.
s32 MenuAI_CheckEntered(Menu* menu) { return menu && menu->GetPhase() == MENU_PHASE_ENTERED; }

s32 MenuAI_CheckSelected(Menu* menu) {
  if (!menu) return 0;
  MenuProps* props = MenuAI_Props();
  // This needs the ENTERED phase and this menu's MenuID to be the confirmed voice. On success the
  // menu shows the selected look and broadcasts its id.
  if (menu->GetPhase() != MENU_PHASE_ENTERED || !props || T(menu)->MenuID != props->GetConfirmedVoice()) return 0;
  menu->SetImageState(1);
  MenuAI_BroadcastId(menu);
  return 1;
}

s32 MenuAI_CheckDisabled(Menu* menu) {
  if (!menu || menu->GetPhase() != MENU_PHASE_ENTERED || menu->IsEnabled()) return 0;
  menu->SetImageState(2);
  return 1;
}

s32 MenuAI_CheckNotSelected(Menu* menu) {
  if (!menu) return 0;
  MenuProps* props = MenuAI_Props();
  // Without props, any entered menu counts as not selected.
  return menu->GetPhase() == MENU_PHASE_ENTERED && (!props || T(menu)->MenuID != props->GetConfirmedVoice());
}

// No phase check here: any menu that is not the confirmed voice gets the normal look and returns
// 1.
s32 MenuAI_CheckDeselected(Menu* menu) {
  if (!menu) return 0;
  MenuProps* props = MenuAI_Props();
  if (props && T(menu)->MenuID == props->GetConfirmedVoice()) return 0;
  menu->SetImageState(0);
  return 1;
}

s32 MenuAI_CheckPicked(Menu* menu) {
  if (!menu) return 0;
  NodeMenu* t = T(menu);
  MenuProps* props = MenuAI_Props();
  if (!props) return 0;
  const u32 platform = GetPlatform();
  // The Wii picks by the pointer hovering, other platforms by a touch that starts on the menu.
  // Only menus with MenuID >= 0 become the current voice.
  const bool pick = platform == PLATFORM_WII ? (menu->GetPointerBits() & MENU_PTR_OVER) != 0 : menu->IsTouchStarted();
  if (pick && t->MenuID >= 0) props->SetCurrentVoice(t->MenuID);
  if (t->MenuID != props->GetConfirmedVoice()) return 0;
  if ((platform == PLATFORM_WII || platform == PLATFORM_BADA) && menu->GetImageState() != 1) MenuAI_Rumble();
  MenuAI_PlaySfx(t->selectionSfx);
  menu->SetImageState(1);
  MenuAI_BroadcastId(menu);
  return 1;
}

// Needs an action and an enabled menu. Rumble and the action sound come before the confirmation,
// so a refused confirmation plays the wrong-action sound after them.
s32 MenuAI_CheckAction(Menu* menu) {
  if (!menu) return 0;
  NodeMenu* t = T(menu);
  if ((t->OnAction == -1 && t->OnActionExtra == -1) || !menu->IsEnabled()) return 0;
  if (!PressedWith(t->SelectionButton) && !menu->IsTouchStarted()) return 0;
  MenuAI_Rumble();
  MenuAI_PlaySfx(t->actionSfx);
  if (t->OnConfirmAction < 0 || t->GetConfirmCallback()(menu) != 0) return 1;
  MenuAI_PlaySfx(t->wrongActionSfx);
  return 0;
}

// Unlike CheckAction, a disabled or unconfirmed menu plays only the wrong-action sound. Rumble and
// the action sound happen only on success.
s32 MenuAI_CheckActionButton(Menu* menu) {
  if (!menu) return 0;
  NodeMenu* t = T(menu);
  if (t->OnAction == -1 && t->OnActionExtra == -1) return 0;
  if (!PressedWith(t->SelectionButton) && !menu->IsTouchStarted()) return 0;
  if (!menu->IsEnabled() || (t->OnConfirmAction >= 0 && t->GetConfirmCallback()(menu) == 0)) {
    MenuAI_PlaySfx(t->wrongActionSfx);
    return 0;
  }
  MenuAI_PlaySfx(t->actionSfx);
  MenuAI_Rumble();
  return 1;
}

s32 MenuAI_CheckExit(Menu* menu) {
  if (!menu) return 0;
  MenuProps* props = MenuAI_Props();
  // Both exit checks fire only once the screen's props report the exit as seen. CheckExit sets the
  // normal look, while CheckExitPhase sets the LEAVING phase instead.
  if (!props || !props->IsExitSeen()) return 0;
  PlayOnce(menu);
  menu->SetImageState(0);
  return 1;
}

s32 MenuAI_CheckExitPhase(Menu* menu) {
  if (!menu) return 0;
  MenuProps* props = MenuAI_Props();
  if (!props || !props->IsExitSeen()) return 0;
  menu->SetPhase(MENU_PHASE_LEAVING);
  PlayOnce(menu);
  return 1;
}

// Handlers: the steps, with the button behaviours' one flag.

void MenuButtonAI::StartWithVoice(void* owner) { MenuAI_InitVoice(M(owner)); }

void MenuButtonAI::StartWithoutVoice(void* owner) { MenuAI_Init(M(owner)); }

void MenuButtonAI::EnterAnimation(void* owner) { MenuAI_EnterAnim(M(owner)); }

void MenuButtonAI::PressLook(void* owner) {
  // Clearing the flag here lets the next visit to QueueAndRequestExit queue the action again.
  m_queued = 0;
  MenuAI_TrackPress(M(owner));
}

void MenuButtonAI::QueueAtOnce(void* owner) {
  Menu* m = M(owner);
  // Resets to the normal look on a release, an idle-screen touch release, or from the selected
  // look. The action is queued to run at once only if the menu is enabled, and a pending action is
  // not overwritten.
  if (ReleasedWith(T(m)->SelectionButton) || MenuAI_TouchReleasedOnIdleScreen() || m->GetImageState() == 1)
    m->SetImageState(0);
  if (!m->IsEnabled()) return;
  MenuAI_Queue(m, 1, false);
}

void MenuButtonAI::QueueAndRequestExit(void* owner) {
  Menu* m = M(owner);
  NodeMenu* t = T(m);
  MenuProps* props = MenuAI_Props();
  if (props) {
    // A menu with fewer than 2 options asks the screen to exit. One with several becomes the
    // props' option menu instead.
    if (t->OptNum < 2)
      props->SetExitRequest(true);
    else
      props->SetOptionMenu(m);
  }
  // A single-option menu stays here until the screen's exit reaches it: its
  // action is queued in the first step only.
  if (m_queued) return;
  m_queued = 1;
  MenuAI_Queue(m, 0, true);
}

// A list voice moves the screen's selection on its two buttons' edges.
void MenuButtonAI::Navigate(void* owner, u32 previous, u32 next) {
  Menu* m = M(owner);
  m_queued = 0;
  if (T(m)->SelectionButton == (Input::BUTTON_LEFT | Input::BUTTON_RIGHT)) return;
  MenuProps* props = MenuAI_Props();
  if (!props) return;
  // Exact edge match: a press of both buttons at once moves nothing, and previous is tested first.
  const u32 edge = MenuAI_PressEdge();
  if (edge == previous)
    props->SelectPrev(false);
  else if (edge == next)
    props->SelectNext(false);
}

void MenuButtonAI::NavigateUpDown(void* owner) { Navigate(owner, Input::BUTTON_UP, Input::BUTTON_DOWN); }

void MenuButtonAI::NavigateLeftRight(void* owner) { Navigate(owner, Input::BUTTON_LEFT, Input::BUTTON_RIGHT); }

void MenuButtonAI::RefreshText(void* owner) { M(owner)->RefreshText(false); }

// Conditions.

s32 MenuButtonAI::Entered(void* owner) { return MenuAI_CheckEntered(M(owner)); }
s32 MenuButtonAI::SelectedOnEntry(void* owner) { return MenuAI_CheckSelected(M(owner)); }
s32 MenuButtonAI::DisabledOnEntry(void* owner) { return MenuAI_CheckDisabled(M(owner)); }
s32 MenuButtonAI::NotSelectedOnEntry(void* owner) { return MenuAI_CheckNotSelected(M(owner)); }
s32 MenuButtonAI::Deselected(void* owner) { return MenuAI_CheckDeselected(M(owner)); }
s32 MenuButtonAI::Picked(void* owner) { return MenuAI_CheckPicked(M(owner)); }
s32 MenuButtonAI::Fire(void* owner) { return MenuAI_CheckAction(M(owner)); }
s32 MenuButtonAI::FireActionButton(void* owner) { return MenuAI_CheckActionButton(M(owner)); }
s32 MenuButtonAI::SeveralOptions(void* owner) { return T(M(owner))->OptNum > 1; }
s32 MenuButtonAI::Exit(void* owner) { return MenuAI_CheckExit(M(owner)); }
s32 MenuButtonAI::ExitWhenDisabled(void* owner) { return MenuAI_CheckExitPhase(M(owner)); }

s32 MenuButtonAI::ExitByEnable(void* owner) {
  // An enabled menu exits keeping its phase and resets its look; a disabled one moves to LEAVING.
  return M(owner)->IsEnabled() ? Exit(owner) : ExitWhenDisabled(owner);
}

s32 MenuButtonAI::Always(void*) { return 1; }

// State tables.

namespace {

typedef MenuButtonAI B;

const BehaviorTransition kNever[] = {{nullptr, -1.0f, -1}};
const BehaviorTransition kTo1[] = {{nullptr, 0.0f, 1}};
const BehaviorTransition kTo2[] = {{nullptr, 0.0f, 2}};
const BehaviorTransition kEnteredTo2[] = {{AsCondition(&B::Entered), -1.0f, 2}};

// In each state below, the third field equals the length of its transition list, so changing a
// list needs that count changed too. A state's targets are indexes into its own table: kTo2 leads
// to the press state here but to the exit state in kExecuteAction.
const BehaviorTransition kActReleased[] = {{AsCondition(&B::FireActionButton), -1.0f, 3},
                                           {AsCondition(&B::ExitByEnable), -1.0f, 4}};
// Init, then the entry animation until ENTERED, then press tracking. A confirmed press queues at
// once and returns to state 2, and an exit leads to state 4, which has no handler.
const BehaviorState kActionButton[] = {
    {AsHandler(&B::StartWithoutVoice), kTo1, 1, "AI_MENUACT_INIT"},
    {AsHandler(&B::EnterAnimation), kEnteredTo2, 1, "AI_MENUACT_ENTER_ANIM"},
    {AsHandler(&B::PressLook), kActReleased, 2, "AI_MENUACT_RELEASED"},
    {AsHandler(&B::QueueAtOnce), kTo2, 1, "AI_MENUACT_PRESSED"},
    {nullptr, kNever, 1, "AI_MENUACT_EXIT_ANIM"}};

const BehaviorTransition kBlSelected[] = {{AsCondition(&B::Fire), -1.0f, 3}, {AsCondition(&B::Exit), -1.0f, 4}};
const BehaviorTransition kBlActive[] = {{AsCondition(&B::Exit), -1.0f, 4}};
// After a fired press, state 3 queues once and requests the exit (or sets the option menu), then
// stays there until Exit leads to state 4.
const BehaviorState kButtonLike[] = {
    {AsHandler(&B::StartWithVoice), kTo1, 1, "AI_MENUBL_INIT"},
    {AsHandler(&B::EnterAnimation), kEnteredTo2, 1, "AI_MENUBL_ENTER_ANIM"},
    {AsHandler(&B::PressLook), kBlSelected, 2, "AI_MENUBL_SELECTED"},
    {AsHandler(&B::QueueAndRequestExit), kBlActive, 1, "AI_MENUBL_ACTIVE"},
    {nullptr, kNever, 1, "AI_MENUBL_EXIT_ANIM"}};

// On entry a list voice goes to selected (2), disabled (4) or deselected (3).
const BehaviorTransition kListEnter[] = {{AsCondition(&B::SelectedOnEntry), -1.0f, 2},
                                         {AsCondition(&B::DisabledOnEntry), -1.0f, 4},
                                         {AsCondition(&B::NotSelectedOnEntry), -1.0f, 3}};
// From selected, a change of the confirmed voice deselects (3), a fired action activates (6) and
// an exit leads to 7.
const BehaviorTransition kListSelected[] = {{AsCondition(&B::Deselected), -1.0f, 3},
                                            {AsCondition(&B::Never), -1.0f, 5},
                                            {AsCondition(&B::Fire), -1.0f, 6},
                                            {AsCondition(&B::Exit), -1.0f, 7}};
const BehaviorTransition kListDeselected[] = {{AsCondition(&B::Picked), -1.0f, 2},
                                              {AsCondition(&B::ExitWhenDisabled), -1.0f, 7}};
const BehaviorTransition kListDisabled[] = {{AsCondition(&B::ExitWhenDisabled), -1.0f, 7}};
const BehaviorTransition kListChange[] = {{AsCondition(&B::Always), -1.0f, 2}};
// An active voice with several options returns to selected (2); a single-option voice waits for
// Exit.
const BehaviorTransition kListActive[] = {{AsCondition(&B::SeveralOptions), -1.0f, 2},
                                          {AsCondition(&B::Exit), -1.0f, 7}};

// kUpDown and kLeftRight differ only in state 2's navigation handler.
const BehaviorState kUpDown[] = {
    {AsHandler(&B::StartWithVoice), kTo1, 1, "AI_MENU_INIT"},
    {AsHandler(&B::EnterAnimation), kListEnter, 3, "AI_MENU_ENTER_ANIM"},
    {AsHandler(&B::NavigateUpDown), kListSelected, 4, "AI_MENU_SELECTED_UD"},
    {nullptr, kListDeselected, 2, "AI_MENU_DESELECTED"},
    {nullptr, kListDisabled, 1, "AI_MENU_DISABLED"},
    {AsHandler(&B::RefreshText), kListChange, 1, "AI_MENU_CHANGE_SEL"},
    {AsHandler(&B::QueueAndRequestExit), kListActive, 2, "AI_MENU_ACTIVE"},
    {nullptr, kNever, 1, "AI_MENU_EXIT_ANIM"}};

const BehaviorState kLeftRight[] = {
    {AsHandler(&B::StartWithVoice), kTo1, 1, "AI_MENU_INIT"},
    {AsHandler(&B::EnterAnimation), kListEnter, 3, "AI_MENU_ENTER_ANIM"},
    {AsHandler(&B::NavigateLeftRight), kListSelected, 4, "AI_MENU_SELECTED_LR"},
    {nullptr, kListDeselected, 2, "AI_MENU_DESELECTED"},
    {nullptr, kListDisabled, 1, "AI_MENU_DISABLED"},
    {AsHandler(&B::RefreshText), kListChange, 1, "AI_MENU_CHANGE_SEL"},
    {AsHandler(&B::QueueAndRequestExit), kListActive, 2, "AI_MENU_ACTIVE"},
    {nullptr, kNever, 1, "AI_MENU_EXIT_ANIM"}};

// Three states: a handlerless init, one queue-at-once step, then the exit state.
const BehaviorState kExecuteAction[] = {{nullptr, kTo1, 1, "AI_MENUEXEACT_INIT"},
                                        {AsHandler(&B::QueueAtOnce), kTo2, 1, "AI_MENUEXEACT_EXECUTE"},
                                        {nullptr, kNever, 1, "AI_MENUEXEACT_EXIT_ANIM"}};

// The state count is the array size narrowed to u8. Each behaviour gets a fresh MenuButtonAI, so
// m_queued is kept per behaviour.
template <size_t N>
CBehavior* Make(const BehaviorState (&states)[N]) {
  return new CBehavior(states, static_cast<u8>(N), new MenuButtonAI);
}

}  // namespace

CBehavior* MenuAI_MakeActionButton() { return Make(kActionButton); }
CBehavior* MenuAI_MakeButtonLike() { return Make(kButtonLike); }
CBehavior* MenuAI_MakeUpDown() { return Make(kUpDown); }
CBehavior* MenuAI_MakeLeftRight() { return Make(kLeftRight); }
CBehavior* MenuAI_MakeExecuteAction() { return Make(kExecuteAction); }
