/*
 * Builds six menu behaviours, each a data class plus a BehaviorState table. A carousel slides its
 * menu one slot on a left or right pad press and then steps the shared selection. A colour fade
 * plays when a voice becomes the confirmed one, and a marker lights while the option menu has
 * entered. A collector branches on its MenuID, a place-holder target snaps its parent marker and
 * runs its action after a delay, and a touch grabber drags its parent along x. They share
 * MenuProps (voices, the confirmed voice, the option menu, pending actions) and GameState's
 * current room. ChangeSelection and the place-holder register the option menu that the marker
 * reads.
 */
#include "game/behaviours/MenuCarousel.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/RTimer.h"
#include "engine/device/Input.h"
#include "engine/device/Touch.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/CommonAIs.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButtonAIs.h"
#include "engine/scene/MenuProps.h"
#include "engine/scene/REventTable.h"
#include "game/behaviours/GameStates.h"
#include "game/behaviours/MenuTerms.h"
#include "game/model/GameState.h"

using namespace menuterms;

float CarouselStep(float speed, float frameTime) {
  const float step = speed * frameTime + 0.1f;
  return step > 1.0f ? 1.0f : step < 0.0f ? 0.0f : step;
}

namespace {

Menu* M(void* owner) { return static_cast<Menu*>(static_cast<Actor*>(owner)); }

// Distance of one slide from the rest x.
constexpr f32 kSlide = 409.6f;
// Custom menu phases used alongside the MENU_PHASE_ values; Slide moves the menu only while the
// phase is 3 to 6.
enum : u16 { kSlideRightNext = 3, kSlideRightPrev = 4, kSlideLeftPrev = 5, kSlideLeftNext = 6, kSlid = 7, kFading = 9 };

// Clears both pivot-valid flags so the transform is rebuilt after a position is written directly.
void Recompute(Actor* a) { a->GetTransform().flags &= static_cast<u16>(~(PIVOT_WORLD_VALID | PIVOT_LOCAL_VALID)); }

// False when there are no props.
bool IsConfirmed(const Menu* m) {
  const MenuProps* props = MenuAI_Props();
  return props && Template(m)->MenuID == props->GetConfirmedVoice();
}

// "ChangeSelection".
class ChangeSelectionData final : public MenuButtonAI {
 public:
  // Registers one voice, marks it entered and ready, and makes this menu the option menu that
  // GenericMarker follows. userTime starts at 0, so a parent scaled by it sits at x 0 until
  // userTime changes.
  void Init(void* owner) {
    Menu* m = M(owner);
    if (MenuProps* props = MenuAI_Props()) {
      props->AddVoice(-1, 0);
      props->AddEntered();
      props->SetReady(true);
      props->SetOptionMenu(m);
    }
    m->userTime = 0.0f;
    m->SetPhase(MENU_PHASE_ENTERING);
  }
  // Ignores input while disabled, while an action is pending or before props are ready. Menu 2
  // slides right on a left press and menu 1 slides left on a right press; every other id slides in
  // the pressed direction.
  void Steer(void* owner) {
    Menu* m = M(owner);
    MenuProps* props = MenuAI_Props();
    if (!m->IsEnabled() || !props || props->HasPendingAction() || !props->IsReady()) return;
    const u32 edge = MenuAI_PressEdge();
    const s8 id = Template(m)->MenuID;
    if (edge == Input::BUTTON_LEFT) {
      m->SetPhase(id == 2 ? kSlideRightPrev : kSlideLeftPrev);
      props->AddLeft();
    } else if (edge == Input::BUTTON_RIGHT) {
      m->SetPhase(id == 1 ? kSlideLeftNext : kSlideRightNext);
      props->AddLeft();
    }
  }
  // Any phase other than entered, such as a slide phase just set by Steer, plays the selection
  // sound and moves to the change state.
  s32 Moving(void* owner) {
    Menu* m = M(owner);
    if (m->GetPhase() == MENU_PHASE_ENTERED) return 0;
    Play(Template(m)->selectionSfx);
    return 1;
  }
  // Returns to the selected state only when the phase is entered again; kSlid alone does not
  // satisfy this.
  s32 Rested(void* owner) { return M(owner)->GetPhase() == MENU_PHASE_ENTERED; }
  void Slide(void* owner) {
    Menu* m = M(owner);
    const u16 phase = m->GetPhase();
    RVector& pos = m->GetTransform().transform.position;
    if (phase >= kSlideRightNext && phase <= kSlideLeftNext) {
      NodeMenu* t = Template(m);
      // An ExtraValue of 0 selects the default 0.33; the value is then scaled by 30.
      const f32 speed = (t->ExtraValue == 0.0f ? 0.33f : t->ExtraValue) * 30.0f;
      const f32 rest = m->GetRest().position.x;
      const bool right = phase == kSlideRightNext || phase == kSlideRightPrev;
      const f32 target = right ? rest + kSlide : rest - kSlide;
      const f32 e = target - pos.x;
      // Eases toward the target. Example: rest 0, right slide, target 409.6 and step 0.43 move
      // 176.1 on the first frame, and the gap shrinks by a factor of 0.57 on each equal frame.
      pos.x += CarouselStep(speed, RTimer::frameTime) * e;
      // Within 1.6 units the slide snaps to the target, steps the selection (next for the two Next
      // phases, previous otherwise) and rewinds the position, rotation and scale events.
      if (std::fabs(e) <= 1.6f) {
        pos.x = target;
        if (MenuProps* props = MenuAI_Props()) {
          if (phase == kSlideRightNext || phase == kSlideLeftNext)
            props->SelectNext(false);
          else
            props->SelectPrev(false);
        }
        m->SetPhase(kSlid);
        m->RewindEvent(EvtPos);
        m->RewindEvent(EvtRot);
        m->RewindEvent(EvtScale);
        // A menu that does not keep its side is mirrored. After a right slide of any menu but 2, x
        // goes from 409.6 to -409.6, on the far side of the rest position.
        const bool keeps = right ? t->MenuID == 2 : t->MenuID == 1;
        if (!keeps) pos.x = -pos.x;
      }
    }
    // Runs on every frame of this state, sliding or not, so the pivot and the parent also follow x
    // changes made elsewhere.
    Recompute(m);
    // Only a menu has the timer that scales its x.
    if (Menu* parent = Menu_Cast(m->GetParent())) {
      // The parent's x is this x times the parent's userTime; for example, x 200 with userTime 0.5
      // gives 100.
      parent->GetTransform().transform.position.x = pos.x * parent->userTime;
      Recompute(parent);
    }
  }
};

// "FadeOnCommand".
class FadeOnCommandData final : public MenuButtonAI {
 public:
  // Auto-advance is cleared on the colour track so only Fade moves it. A menu that is already
  // confirmed starts at the loop start, or at frame 0 when loopStart is 0 or negative.
  void Init(void* owner) {
    Menu* m = M(owner);
    m->userTime = 0.0f;
    m->SetPhase(MENU_PHASE_ENTERING);
    REvent* track = ColourTrack(m);
    if (!track) return;
    track->flags = static_cast<u8>(track->flags & ~EVT_AUTO);
    if (IsConfirmed(m)) REvent::SetFrame(track, track->loopStart > 0 ? track->loopStart : 0, true);
  }
  // From the enter animation, a menu that has entered and is confirmed goes to the selected state
  // with the fade running.
  s32 EnteredSelected(void* owner) {
    Menu* m = M(owner);
    if (m->GetPhase() != MENU_PHASE_ENTERED || !IsConfirmed(m)) return 0;
    m->SetPhase(kFading);
    return 1;
  }
  // Losing the confirmed voice clears the track's mode bits and moves to the deselected state;
  // this succeeds even without a colour track.
  s32 Left(void* owner) {
    Menu* m = M(owner);
    if (IsConfirmed(m)) return 0;
    if (REvent* track = ColourTrack(m)) track->flags = static_cast<u8>(track->flags & ~EVT_MODE_MASK);
    return 1;
  }
  // Becoming confirmed sets mode 1, rewinds the whole timeline, starts fading and plays the
  // selection sound.
  s32 Chosen(void* owner) {
    Menu* m = M(owner);
    if (!IsConfirmed(m)) return 0;
    if (REvent* track = ColourTrack(m)) track->flags = static_cast<u8>((track->flags & ~EVT_MODE_MASK) | 1);
    if (REventTable* tl = m->GetTimeline()) tl->Rewind(true);
    m->SetPhase(kFading);
    Play(Template(m)->selectionSfx);
    return 1;
  }
  // Advances the track by fps * frameTime frames; for example, 30 fps at 1/30 s is one frame. The
  // fade ends (phase entered) when advance returns 0, or at once when the timeline, the track or
  // its advance function is missing.
  void Fade(void* owner) {
    Menu* m = M(owner);
    if (m->GetPhase() == MENU_PHASE_ENTERED) return;
    REventTable* tl = m->GetTimeline();
    REvent* track = ColourTrack(m);
    if (!tl || !track || !track->advance) {
      m->SetPhase(MENU_PHASE_ENTERED);
      return;
    }
    if (track->advance(track, static_cast<f32>(tl->fps) * RTimer::frameTime) == 0) m->SetPhase(MENU_PHASE_ENTERED);
  }

 private:
  static REvent* ColourTrack(const Menu* m) {
    REventTable* tl = m->GetTimeline();
    return tl ? tl->FindEvent(EvtColor) : nullptr;
  }
};

// "GenericMarker".
class GenericMarkerData final : public MenuButtonAI {
 public:
  // Only a menu with a negative MenuID follows. Any other stops its behaviour and stays in the
  // first state.
  s32 Start(void* owner) {
    Menu* m = M(owner);
    if (Template(m)->MenuID >= 0) {
      if (CBehavior* b = m->GetBehavior()) b->SetRunning(false);
      return 0;
    }
    return 1;
  }
  // Shows the selected look while the option menu's phase is entered, and the normal look
  // otherwise, including when no option menu is set.
  void Follow(void* owner) {
    const MenuProps* props = MenuAI_Props();
    const Menu* option = props ? props->GetOptionMenu() : nullptr;
    const bool lit = option && option->GetPhase() == MENU_PHASE_ENTERED;
    M(owner)->SetImageState(lit ? MENU_LOOK_SELECTED : MENU_LOOK_NORMAL);
  }
};

// "Collector".
class CollectorData final : public MenuButtonAI {
 public:
  // Entered menus are split by MenuID 0; both target states only wait for the menu to be disabled.
  s32 First(void* owner) {
    Menu* m = M(owner);
    return m->GetPhase() == MENU_PHASE_ENTERED && Template(m)->MenuID == 0;
  }
  s32 Other(void* owner) {
    Menu* m = M(owner);
    return m->GetPhase() == MENU_PHASE_ENTERED && Template(m)->MenuID != 0;
  }
};

// "PlaceHolder-Target".
class AiMenuPlaceHolderData final : public MenuButtonAI {
 public:
  f32 GetWaitGo() const { return waitGoStart_; }

  // In the current room the target goes to TakeMarker. Elsewhere the wait is loaded from WaitGo,
  // using 1 s by default or when the value is not finite, and the enter animation follows. In the
  // current room waitGo_ is not reloaded, so it keeps its last value (0 on a new object).
  s32 CurrentRoom(void* owner) {
    Menu* m = M(owner);
    const GameState* game = GameState::Get();
    if (game && Template(m)->MenuID == game->GetRoom()) return 1;
    waitGoStart_ = waitGo_ = 1.0f;
    const NodeEvent* t = m->GetTemplate();
    if (AiHasData(t)) {
      const f32 v = AiGetF32(t, "WaitGo", 1.0f);
      if (std::isfinite(v)) {
        waitGoStart_ = waitGo_ = v;
      } else {
        LogError(LOG_BEHAVIOURS, "PlaceHolder-Target: actor %d: \"WaitGo\" is not a number: 1 s", static_cast<s32>(m->GetId()));
      }
    }
    return 0;
  }
  // The parent is the marker; without one the error is logged and nothing moves.
  void TakeMarker(void* owner) {
    if (!Snap(M(owner))) LogMissingMarker();
  }
  // With fewer than two options the screen's exit is requested; otherwise this menu becomes the
  // option menu. The marker is then snapped, and GameState is told of the room change with this
  // menu's action.
  void Prepare(void* owner) {
    Menu* m = M(owner);
    NodeMenu* t = Template(m);
    if (MenuProps* props = MenuAI_Props()) {
      if (t->OptNum < 2)
        props->SetExitRequest(true);
      else
        props->SetOptionMenu(m);
    }
    if (!Snap(m)) LogMissingMarker();
    if (GameState* game = GameState::Get()) game->OnRoomChange(t->OnAction, t->GetActionParams());
  }
  // Counts the wait down each frame; WaitGo 1.0 with 1/30 s frames passes after about 30 frames.
  s32 WaitOver(void*) {
    waitGo_ -= RTimer::frameTime;
    return waitGo_ <= 0.0f;
  }
  // Puts the menu's action with both flags false; the state then waits for Exit.
  void Act(void* owner) { PutAction(M(owner), false, false); }

 private:
  // Copies this menu's position onto its parent marker and invalidates the marker's pivot.
  static bool Snap(Menu* m) {
    Actor* marker = m->GetParent();
    if (!marker) return false;
    marker->GetTransform().transform.position = m->GetTransform().transform.position;
    Recompute(marker);
    return true;
  }
  static void LogMissingMarker() {
    LogError(LOG_BEHAVIOURS, "Error: A 'PlaceHolder - Target' menu must be linked to a 'Drag & drop' menu");
  }

  f32 waitGoStart_ = 0.0f;
  f32 waitGo_ = 0.0f;
};

// "MenuOpt-PickMask".
class OptGrabberData final : public MenuButtonAI {
 public:
  // Requires a parent menu; without one it logs an error and deactivates this menu.
  void Init(void* owner) {
    Menu* m = M(owner);
    if (ParentMenu(m)) return;
    LogError(LOG_BEHAVIOURS, "AI_Opt_Grabber Needs a super!!");
    m->Deactivate();
  }
  void Pick(void* owner) {
    Menu* m = M(owner);
    Menu* parent = ParentMenu(m);
    if (!parent) return;
    // Hit tests use the mask when there is one, otherwise the main texture; with neither, nothing
    // can be hit.
    const RTexture* image = m->GetMask() ? m->GetMask() : m->GetMainTexture();
    if (TouchScreenTakesInput() && RTouch::IsTouching()) {
      RTouchPos p;
      RTouch::GetPos(&p);
      const s32 point[2] = {p.x, p.y};
      // On a hit while touching, the parent moves to the touch's screen x and keeps its screen y.
      // A parent with OnValue >= 0 gets a value call of touch x minus this menu's rest x plus 1;
      // for example, rest 100 and touch 160 give 61, with ExtraValue truncated to an integer as
      // the second argument.
      if (image && m->HitImage(image, point)) {
        s32 at[2] = {0, 0};
        parent->GetTransform().GetScreenPos(at);
        parent->GetTransform().SetScreenPos(p.x, at[1]);
        Recompute(parent);
        NodeMenu* pt = Template(parent);
        if (pt->OnValue >= 0) {
          const s32 rest = static_cast<s32>(m->GetRest().position.x);
          ValueCall(parent, static_cast<f32>(p.x - rest + 1), static_cast<f32>(static_cast<s32>(pt->ExtraValue)));
        }
      }
    }
    // On release the previous touch position is tested, because the current one is gone; a valid
    // hit plays the parent's action sound.
    if (TouchRelease()) {
      RTouchPos p;
      RTouch::GetPrevPos(&p);
      const s32 point[2] = {p.x, p.y};
      if (image && RTouch::IsValid(p) && m->HitImage(image, point)) Play(Template(parent)->actionSfx);
    }
  }
};

// State tables.

typedef ChangeSelectionData Cs;
// Shared by the tables that leave the enter animation for state 2 once the menu has entered.
const BehaviorTransition kEnteredTo2[] = {{AsCondition(&MenuButtonAI::Entered), -1.0f, 2}};
const BehaviorTransition kCsSelected[] = {{AsCondition(&Cs::Moving), -1.0f, 3},
                                          {AsCondition(&MenuButtonAI::ExitWhenDisabled), -1.0f, 4}};
const BehaviorTransition kCsChange[] = {{AsCondition(&Cs::Rested), -1.0f, 2}};
const BehaviorState kChangeSelection[] = {{AsHandler(&Cs::Init), gamestates::kTo<1>, 1, "AI_MENUCS_INIT"},
                                          {AsHandler(&MenuButtonAI::EnterAnimation), kEnteredTo2, 1, "AI_MENUCS_ENTER_ANIM"},
                                          {AsHandler(&Cs::Steer), kCsSelected, 2, "AI_MENUCS_SELECTED"},
                                          {AsHandler(&Cs::Slide), kCsChange, 1, "AI_MENUCS_CHANGESEL"},
                                          {nullptr, gamestates::kTo<2>, 1, "AI_MENUCS_EXIT_ANIM"}};

typedef FadeOnCommandData Foc;
const BehaviorTransition kFocEnter[] = {{AsCondition(&Foc::EnteredSelected), -1.0f, 2},
                                        {AsCondition(&MenuButtonAI::NotSelectedOnEntry), -1.0f, 3}};
const BehaviorTransition kFocSelected[] = {{AsCondition(&Foc::Left), -1.0f, 3},
                                           {AsCondition(&MenuButtonAI::ExitWhenDisabled), -1.0f, 4}};
const BehaviorTransition kFocDeselected[] = {{AsCondition(&Foc::Chosen), -1.0f, 2},
                                             {AsCondition(&MenuButtonAI::ExitWhenDisabled), -1.0f, 4}};
const BehaviorState kFadeOnCommand[] = {{AsHandler(&Foc::Init), gamestates::kTo<1>, 1, "AI_MENUFOC_INIT"},
                                        {AsHandler(&MenuButtonAI::EnterAnimation), kFocEnter, 2, "AI_MENUFOC_ENTER_ANIM"},
                                        {AsHandler(&Foc::Fade), kFocSelected, 2, "AI_MENUFOC_SELECTED"},
                                        {AsHandler(&Foc::Fade), kFocDeselected, 2, "AI_MENUFOC_DESELECTED"},
                                        {nullptr, gamestates::kTo<2>, 1, "AI_MENUFOC_EXIT_ANIM"}};

typedef GenericMarkerData Gm;
const BehaviorTransition kGmInit[] = {{AsCondition(&Gm::Start), -1.0f, 1}};
const BehaviorTransition kGmFollow[] = {{AsCondition(&MenuButtonAI::ExitWhenDisabled), -1.0f, 2}};
const BehaviorState kGenericMarker[] = {{nullptr, kGmInit, 1, "AI_MENUASSOCIATED_INIT"},
                                        {AsHandler(&Gm::Follow), kGmFollow, 1, "AI_MENUASSOCIATED_WITH_CHANGESEL"},
                                        {nullptr, gamestates::kStay, 1, "AI_MENUASSOCIATED_EXIT_ANIM"}};

typedef CollectorData Col;
const BehaviorTransition kColEnter[] = {{AsCondition(&Col::First), -1.0f, 2}, {AsCondition(&Col::Other), -1.0f, 3}};
const BehaviorTransition kColExit[] = {{AsCondition(&MenuButtonAI::ExitWhenDisabled), -1.0f, 4}};
const BehaviorState kCollector[] = {{AsHandler(&MenuButtonAI::StartWithoutVoice), gamestates::kTo<1>, 1, "AI_MENUCOLLECTOR_INIT"},
                                    {AsHandler(&MenuButtonAI::EnterAnimation), kColEnter, 2, "AI_MENUCOLLECTOR_ENTER_ANIM"},
                                    {nullptr, kColExit, 1, "AI_MENUCOLLECTOR_SELECTED"},
                                    {nullptr, kColExit, 1, "AI_MENUCOLLECTOR_DESELECTED"},
                                    {nullptr, gamestates::kStay, 1, "AI_MENUCOLLECTOR_EXIT_ANIM"}};

typedef AiMenuPlaceHolderData Ph;
// The current room goes to state 1 to snap the marker; otherwise the unconditioned entry leads to
// the enter animation.
const BehaviorTransition kPhInit[] = {{AsCondition(&Ph::CurrentRoom), -1.0f, 1}, {nullptr, 0.0f, 2}};
const BehaviorTransition kPhEnter[] = {{AsCondition(&MenuButtonAI::Entered), -1.0f, 3}};
// Fire goes through prepare (4) and the wait (5) to Act (6); Exit from the selected state goes
// straight to the exit state (7).
const BehaviorTransition kPhSelected[] = {{AsCondition(&MenuButtonAI::Fire), -1.0f, 4},
                                          {AsCondition(&MenuButtonAI::Exit), -1.0f, 7}};
const BehaviorTransition kPhWait[] = {{AsCondition(&Ph::WaitOver), -1.0f, 6}};
const BehaviorTransition kPhActive[] = {{AsCondition(&MenuButtonAI::Exit), -1.0f, 7}};
const BehaviorState kPlaceHolder[] = {
    {AsHandler(&MenuButtonAI::StartWithVoice), kPhInit, 2, "AI_MENUPLACEHOLDERTARGET_PLUS_INIT"},
    {AsHandler(&Ph::TakeMarker), gamestates::kTo<2>, 1, "AI_MENUPLACEHOLDERTARGET_PLUS_INIT_START"},
    {AsHandler(&MenuButtonAI::EnterAnimation), kPhEnter, 1, "AI_MENUPLACEHOLDERTARGET_PLUS_ENTER_ANIM"},
    {AsHandler(&MenuButtonAI::PressLook), kPhSelected, 2, "AI_MENUPLACEHOLDERTARGET_PLUS_SELECTED"},
    {AsHandler(&Ph::Prepare), gamestates::kTo<5>, 1, "AI_MENUPLACEHOLDERTARGET_PLUS_PREPARE_ACTIVE"},
    {nullptr, kPhWait, 1, "AI_MENUPLACEHOLDERTARGET_PLUS_WAIT_ACTIVE"},
    {AsHandler(&Ph::Act), kPhActive, 1, "AI_MENUPLACEHOLDERTARGET_PLUS_ACTIVE"},
    {nullptr, gamestates::kStay, 1, "AI_MENUPLACEHOLDERTARGET_PLUS_EXIT_ANIM"}};

typedef OptGrabberData Og;
const BehaviorState kPickMask[] = {{AsHandler(&Og::Init), gamestates::kTo<1>, 1, "AI_OPT_GRABBER_INIT"},
                                   {AsHandler(&Og::Pick), gamestates::kStay, 1, "AI_OPT_GRABBER_LOOP"}};

}  // namespace

// Each Make pairs a state table with a newly allocated data object.
CBehavior* MakeChangeSelection() { return gamestates::Make(kChangeSelection, new ChangeSelectionData); }
CBehavior* MakeFadeOnCommand() { return gamestates::Make(kFadeOnCommand, new FadeOnCommandData); }
CBehavior* MakeGenericMarker() { return gamestates::Make(kGenericMarker, new GenericMarkerData); }
CBehavior* MakeCollector() { return gamestates::Make(kCollector, new CollectorData); }
CBehavior* MakePlaceHolderTarget() { return gamestates::Make(kPlaceHolder, new AiMenuPlaceHolderData); }
CBehavior* MakePickMask() { return gamestates::Make(kPickMask, new OptGrabberData); }
