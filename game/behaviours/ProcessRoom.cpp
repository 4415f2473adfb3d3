/*
 * Runs a room level from its loop state: each frame it lets game time pass and takes at most one
 * way out of the room, checked in a fixed order. Level changes go through Request. The game model
 * changes only after a request was taken, so a refused request leaves everything as it was and a
 * later frame asks again. After a change, Leave moves the behaviour to its end state. Step,
 * ArmClock and StartRandomActivity share the random-activity clock (startMark_, lastCheck_ and the
 * armed flag).
 */
#include "game/behaviours/ProcessRoom.h"

#include "engine/core/Log.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/scene/Behavior.h"
#include "engine/scene/Fader.h"
#include "engine/scene/ProcessManager.h"
#include "game/model/GameNames.h"
#include "game/model/GameState.h"
#include "game/model/Nanny.h"

namespace {

constexpr f32 kAdviceTime = 5.0f;
// Thirty days in seconds, used to turn the baby's age into months: an age of 5184000 s gives month
// 2.
constexpr u32 kSecondsPerMonth = 2592000u;
constexpr s32 kNightRow = 12;
constexpr s32 kCategoryInRoom = 5;

u32 TimeOfDay(const GameState& gs) { return static_cast<u32>(gs.Baby().GetTimeOfDay()); }

bool IsIdle() { return Process_IsIdle(PROCESS_SELECT_CURRENT); }

// 1 when the current screen took the request.
bool Request(const char* level, s32 selector = PROCESS_SELECT_CURRENT) {
  // A null or empty name is refused without calling Go2Level, so a tutorial with no level
  // (TutorialLevel's "") just fails the request.
  return level && *level && Go2Level(level, selector, 0, PROCESS_FADE_IN_TIME) != 0;
}

// No fade covers the current screen.
bool NoFadeRunning() {
  const Fader* f = Process_GetFader(PROCESS_SELECT_CURRENT);
  return !f || (f->IsIdle() && f->GetAlpha() == 0);
}

const char* TutorialLevel(s32 id) {
  const NannyTutorialInfo* info = Nanny::GetTutorialInfo(id);
  return info && info->level.Data() ? info->level.Data() : "";
}

}  // namespace

ProcessRoom::ProcessRoom() {
  const GameState* gs = GameState::Get();
  // Both marks start at the current time of day, or 0 without a game state; the flag starts armed
  // through its member default.
  startMark_ = lastCheck_ = gs ? TimeOfDay(*gs) : 0u;
}

void ProcessRoom::ArmClock(u32 timeOfDay) {
  flags_ = static_cast<u8>(flags_ | FLAG_CLOCK_ARMED);
  startMark_ = lastCheck_ = timeOfDay;
}

void ProcessRoom::Leave() {
  if (CBehavior* b = Process_GetBehavior(PROCESS_SELECT_CURRENT)) b->SetState(2);
}

void ProcessRoom::Enter(void*) {
  GameState* gs = GameState::Get();
  if (!gs) return;
  gs->ApplyPendingTime(1);
  gs->CloseNannyAdvice();
  gs->ShowQueuedNannyAdvice();
  if (gs->GetActivity() == GameState::kNoActivity) {
    gs->GetNanny().MarkAlertChanged();
    gs->Relatives().RepeatMessage();
  }
}

bool ProcessRoom::EndNight() {
  GameState* gs = GameState::Get();
  // The bookkeeping runs once. If the request below is refused, the function returns with
  // nightBooked_ already set, so later frames only retry the request. gs is not checked here
  // because the only caller, Step, has already checked it.
  if (!nightBooked_) {
    gs->QueueNannyAdvice(100, kAdviceTime, true);
    gs->UpdateBabyStatusAfterMinigame(kNightRow, 1);
    const s32 before = gs->Baby().GetPhase();
    gs->ApplyPendingTime(0);
    const s32 after = gs->Baby().GetPhase();
    Nanny& nanny = gs->GetNanny();
    // If the phase moved past the last one, the game ends. If the phase is unchanged, the room
    // goes back to the bedroom. Otherwise a new phase begins, with its contest, outdated items
    // removed and its tutorial.
    if (after != before && after >= GameState::kPhaseCount) {
      gs->SetGameFinished(1);
      nanny.SetTutorial(0);
      nightLevel_ = nanny.GetTutorialLevel();
    } else if (after == before) {
      nightLevel_ = gamenames::LevelName(gamenames::LEVEL_BEDROOM);
    } else {
      gs->GetContests().InitContest(after);
      gs->GetInventory().RemoveOutdated(gs->Baby().GetAge() / kSecondsPerMonth);
      gs->SetPhaseTutorial();
      nanny.SetCountdown(1);
      nightLevel_ = nanny.GetTutorialLevel();
    }
    nightBooked_ = 1;
    if (nightLevel_.c_str()[0] == 0)
      LogError(LOG_BEHAVIOURS, "ProcessRoom: the night's end has no level to go to (tutorial %d names none)",
               static_cast<int>(nanny.GetTutorialId()));
  }
  if (!Request(nightLevel_.c_str())) return false;
  gs->SetRoomMode(ROOM_MODE_FREE);
  gs->ResetNannyAlert();
  Leave();
  return true;
}

void ProcessRoom::Step(void*) {
  GameState* gs = GameState::Get();
  if (!gs) return;
  // 1. Visits run while no activity does.
  if (gs->GetActivity() == GameState::kNoActivity) gs->UpdateRelativeVisit(RTimer::frameTime);
  // 2, 3. A photo viewed, the night, a screen without touch.
  const u8 mode = gs->GetRoomMode();
  if (mode == ROOM_MODE_PHOTO || mode == ROOM_MODE_NIGHT) return;
  if (!Process_IsTouchScreen(Process_GetScreen(PROCESS_SELECT_CURRENT))) return;
  // 4. The garden at night: back to the romper room.
  if (gs->IsGardenAtNight()) {
    gs->QueueNannyAdvice(101, kAdviceTime, true);
    if (IsIdle()) Request(gamenames::LevelName(gamenames::LEVEL_ROMPER));
    return;
  }
  // 5. The player ended the night.
  if (mode == ROOM_MODE_NIGHT_ENDED) {
    if (IsIdle()) EndNight();
    return;
  }
  // 6. Night falls.
  const u8 hour = gs->Baby().GetClock().hour;
  // Night covers hours 22 to 23 and 0 to 7.
  if (NoFadeRunning() && (hour > 21 || hour < 8) && mode != ROOM_MODE_NIGHT && gs->CanStartEvent(false)) {
    if (IsIdle() && Request(gamenames::LevelName(gamenames::LEVEL_NIGHT))) {
      gs->QueueNannyAdvice(99, kAdviceTime, true);
      gs->StartNight();
      Leave();
    }
    return;
  }
  // 7. The nanny took the baby away: her tutorial.
  if (gs->GetNanny().IsAway() && gs->CanStartEvent(false)) {
    if (IsIdle() && Request(TutorialLevel(1))) {
      gs->GetNanny().SetTutorial(1);
      Leave();
    }
    return;
  }
  // 8. A beauty contest ended.
  if (gs->IsContestOver()) {
    gs->SetNannyAdvice(gs->GetContests().IsWon() ? 105 : 106, kAdviceTime, false);
    return;
  }
  // 9. Game time passes while no visit is pending.
  if (!gs->IsEventPending()) {
    gs->UpdateTime(RTimer::frameTime);
    gs->UpdateAlertsAndVisits();
  }
  // 10. The activities the baby starts by itself.
  if (!gs->CanStartEvent(false)) return;
  // The clock is disarmed outside a free room with a baby actor of phase above 0. The next
  // eligible frame then rearms it at the current time instead of counting hours from an older
  // mark.
  if (gs->Baby().GetPhase() == 0 || !gs->GetBabyActor() || gs->GetRoomMode() != ROOM_MODE_FREE) {
    flags_ = static_cast<u8>(flags_ & ~FLAG_CLOCK_ARMED);
    return;
  }
  const u32 now = TimeOfDay(*gs);
  if (!(flags_ & FLAG_CLOCK_ARMED)) {
    ArmClock(now);
    return;
  }
  // At most one draw per whole hour since the last check. Example: armed at 36000 with now 43200
  // gives 2 hours and a chance of 0.5; from 4 hours on, the chance reaches 1.
  if ((now - lastCheck_) / 3600u < 1u) return;
  lastCheck_ = now;
  const u32 hours = (now - startMark_) / 3600u;
  if (hours >= 1u && GetRandom().GetUnit() < static_cast<f32>(hours) * 0.25f)
    StartRandomActivity(gs->GetRandomRoomLevel());
}

bool ProcessRoom::StartRandomActivity(const char* level) {
  GameState* gs = GameState::Get();
  if (!gs || !IsIdle() || !level || !*level) return false;
  // The clock is rearmed before any outcome, so a used object or a refused request also restarts
  // the growing chance.
  ArmClock(TimeOfDay(*gs));
  Inventory& inventory = gs->GetInventory();
  const u32 month = gs->Baby().GetMonth();
  const u32 sex = gs->Baby().Body().GetTraits().gender + 1u;
  s32 best = -1;
  const InventoryData* entry = inventory.GetBestObj(kCategoryInRoom, month, sex, &best);
  // A placed best object takes the activity's place; the advice shows only when UseObj reports a
  // unit used.
  if (entry && entry->inRoom) {
    if (inventory.UseObj(best)) gs->SetNannyAdvice(29, kAdviceTime, true);
    return false;
  }
  if (!Request(level)) return false;
  // Its result is not checked: with one screen it is refused, and the activity still starts.
  Request(gamenames::LevelName(gamenames::LEVEL_GAME_STATUS), PROCESS_SELECT_OTHER);
  gs->SetNannyAdvice(0, 0.0f, true);
  gs->SetRoomMode(ROOM_MODE_ACTIVITY);
  if (CBehavior* b = Process_GetBehavior(PROCESS_SELECT_CURRENT)) b->SetRunning(false);
  return true;
}

namespace {

// The loop stays where it is: its step may have moved the behaviour to the
// end state itself.
const BehaviorTransition kToLoop[] = {{nullptr, 0.0f, 1}};
const BehaviorTransition kStay[] = {{nullptr, 0.0f, -1}};
const BehaviorState kStates[] = {{AsHandler(&ProcessRoom::Enter), kToLoop, 1, "P_AI_ROOM_INIT"},
                                 {AsHandler(&ProcessRoom::Step), kStay, 1, "P_AI_ROOM_LOOP"},
                                 {nullptr, kStay, 1, "P_AI_ROOM_END"}};

}  // namespace

CBehavior* MakeProcessRoom() { return new CBehavior(kStates, 3, new ProcessRoom); }
