/*
 * Runs the trait-choice menu and four indicator menus. Each Make function pairs a static state
 * table with a new data object through gamestates::Make. The trait menu loops in one state. While
 * its trait is locked it shows option 0 disabled; otherwise a touch cycles its option and passes
 * it to the screen's racial-traits process. The indicators read the game state: the clock hour,
 * the baby's gender and the inventory count. With no game state the hour reads as 0, and gender
 * and fullness read as false.
 */
#include "game/behaviours/MenuIndicators.h"

#include "engine/scene/Behavior.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuButtonAIs.h"
#include "engine/scene/MenuProps.h"
#include "game/behaviours/EntryProcesses.h"
#include "game/behaviours/GameStates.h"
#include "game/behaviours/MenuTerms.h"
#include "game/model/GameState.h"

using namespace menuterms;

namespace {

// The owner pointer is an Actor; the cast down to Menu assumes every behaviour here is attached to
// a menu.
Menu* M(void* owner) { return static_cast<Menu*>(static_cast<Actor*>(owner)); }

// Without a game state this gives 0, so the am/pm indicator shows normal and the garden check
// falls outside 8..17.
s32 ClockHour() {
  const GameState* game = GameState::Get();
  return game ? game->Baby().GetClock().hour : 0;
}

class RacialTraitsSelData final : public MenuButtonAI {
 public:
  void Loop(void* owner) {
    Menu* m = M(owner);
    const s32 id = Template(m)->MenuID;
    AI_RacialTraits* traits = RacialTraitsOfScreen();
    // While the process reports a parent trait for this MenuID, the menu is held at option 0 with
    // the disabled look, and touches are ignored.
    if (traits && traits->GetParentTrait(id)) {
      m->SetOption(0, false);
      m->RefreshText(false);
      m->SetImageState(MENU_LOOK_DISABLED);
      return;
    }
    if (TouchPress(m)) {
      m->SetImageState(MENU_LOOK_SELECTED);
      Play(Template(m)->actionSfx);
      MenuAI_Rumble();
      m->NextOption(true);
      m->RefreshText(false);
      // The option still advances without a traits process. The action is queued only when
      // SetParentTrait answers exactly 1.
      if (!traits || traits->SetParentTrait(id, m->GetOption()) != 1) return;
      MenuProps* props = MenuAI_Props();
      // The pending check guards only the current screen's record; inside PutAction the extra
      // action still goes to the other screen.
      if (props && !props->HasPendingAction()) PutAction(m, false, false);
      return;
    }
    if (ReleasedOverOrAway(m)) m->SetImageState(MENU_LOOK_NORMAL);
  }
};

class IndicatorData final : public MenuButtonAI {
 public:
  // Hours 19 to 23 give the selected look; 18 still shows normal.
  void AmPm(void* owner) { M(owner)->SetImageState(ClockHour() >= 19 ? MENU_LOOK_SELECTED : MENU_LOOK_NORMAL); }
  void Gender(void* owner) {
    const GameState* game = GameState::Get();
    M(owner)->SetImageState(game && game->GetBabyGender() != 0 ? MENU_LOOK_SELECTED : MENU_LOOK_NORMAL);
  }
  void DisableGarden(void* owner) {
    Menu* m = M(owner);
    const s32 hour = ClockHour();
    // The range is inclusive: hour 17 deactivates the menu, while hour 18 (or 0 without a game
    // state) falls through and stops the behaviours.
    if (hour >= 8 && hour <= 17) {
      m->Deactivate();
      return;
    }
    // Stops this menu's own behaviour first, then its parent's, when the parent has one.
    if (CBehavior* b = m->GetBehavior()) b->SetRunning(false);
    if (Actor* parent = m->GetParent())
      if (CBehavior* b = parent->GetBehavior()) b->SetRunning(false);
  }
  void InventoryFull(void* owner) {
    GameState* game = GameState::Get();
    // Full means the count has reached Inventory::kEntries; the menu is hidden again as soon as it
    // drops below.
    const bool full = game && game->GetInventory().GetCount() >= Inventory::kEntries;
    M(owner)->Show(full, false);
  }
};

typedef IndicatorData Ind;
const BehaviorState kRacialTraitsSel[] = {
    {AsHandler(&RacialTraitsSelData::Loop), gamestates::kStay, 1, "AI_MENU_RTS_LOOP"}};
// An init state with no handler passes to state 1 through the Always condition, so the loop
// handler then runs every frame.
const BehaviorTransition kAlwaysTo1[] = {{AsCondition(&MenuButtonAI::Always), -1.0f, 1}};
const BehaviorState kAmPm[] = {{nullptr, kAlwaysTo1, 1, "AMPM_INIT"},
                               {AsHandler(&Ind::AmPm), gamestates::kStay, 1, "AMPM_LOOP"}};
const BehaviorState kGender[] = {{nullptr, kAlwaysTo1, 1, "GENDER_INIT"},
                                 {AsHandler(&Ind::Gender), gamestates::kStay, 1, "GENDER_LOOP"}};
const BehaviorState kDisableGarden[] = {
    {AsHandler(&Ind::DisableGarden), gamestates::kTo<0>, 1, "AI_DISABLEGARDEN_INIT"}};
const BehaviorState kSeeIfInvIsFull[] = {
    {AsHandler(&Ind::InventoryFull), gamestates::kStay, 1, "AI_SeeIfInvIsFull_LOOP"}};

}  // namespace

CBehavior* MakeRacialTraitsSel() { return gamestates::Make(kRacialTraitsSel, new RacialTraitsSelData); }
CBehavior* MakeIndicatorAmPm() { return gamestates::Make(kAmPm, new IndicatorData); }
CBehavior* MakeIndicatorGender() { return gamestates::Make(kGender, new IndicatorData); }
CBehavior* MakeDisableGarden() { return gamestates::Make(kDisableGarden, new IndicatorData); }
CBehavior* MakeSeeIfInvIsFull() { return gamestates::Make(kSeeIfInvIsFull, new IndicatorData); }
