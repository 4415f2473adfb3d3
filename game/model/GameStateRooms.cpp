// Rooms, game time, the night, the nanny's advice balloon and alerts.
#include <cstdio>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/RRandom.h"
#include "engine/core/RTimer.h"
#include "engine/core/StringUtil.h"
#include "engine/scene/ProcessManager.h"
#include "game/model/GameState.h"
#include "game/model/GameText.h"
#include "game/model/Minigames.h"

namespace {

// Maps rooms to their level, menu and photo names, keeps the room in force with the garden read as
// the romper at night, and picks the nanny's tutorial from phase and room. UpdateTime runs game
// time at 30 seconds per real second. Time owed by a minigame is stored by SetMinigameTime and
// added later by ApplyPendingTime, and both may decay stats and pick a nanny alert. The nanny's
// balloon holds one advice id with a timer and a close permission, and adviceChanged_ tells
// GetNannyFace to show a new face. UpdateAlertsAndVisits turns the baby's alert into the nanny's
// alert, a relative's gift or a doctor's visit.
struct RoomNames {
  const char* room;
  const char* menu;
  const char* photo;
  const char* comment;
  const char* remove;
};

// One row per room. NamesOf falls back to the first row for any room outside the table.
const RoomNames kRooms[ROOM_COUNT] = {
    {"Room_Bathroom", "Menu_Bathroom", "Photo_Bathroom", "PhtCom_Bathroom", "DelPhoto_Bathroom"},
    {"Room_Bedroom", "Menu_Bedroom", "Photo_Bedroom", "PhtCom_Bedroom", "DelPhoto_Bedroom"},
    {"Room_Romper", "Menu_Romper", "Photo_Romper", "PhtCom_Romper", "DelPhoto_Romper"},
    {"Room_Kitchen", "Menu_Kitchen", "Photo_Kitchen", "PhtCom_Kitchen", "DelPhoto_Kitchen"},
    {"Room_Garden", "Menu_Garden", "Photo_Garden", "PhtCom_Garden", "DelPhoto_Garden"}};

// The unprompted activities of each room.
const char* const kRomperActivities[] = {"MgQA_Romper01"};
struct RoomActivities {
  const char* const* levels;
  u8 count;
};
// Only the romper has an unprompted activity. For every other room, GetRandomRoomLevel gives null.
const RoomActivities kActivities[ROOM_COUNT] = {{nullptr, 0}, {nullptr, 0}, {kRomperActivities, 1}, {nullptr, 0}, {nullptr, 0}};

const RoomNames& NamesOf(s32 room) { return kRooms[room < 0 || room >= ROOM_COUNT ? 0 : room]; }

}  // namespace

// ---------------------------------------------------------------------------
// Rooms

bool GameState::IsNightHours() const {
  const u8 hour = baby_.GetClock().hour;
  // Hours below 8 or above 17 count as night, so 18:00 to 07:59 is night.
  return hour < 8 || hour > 17;
}

// At night the garden reads as the romper, so its names, dirt and tutorial are the romper's while
// room_ keeps the garden.
s32 GameState::GetRoom() const { return room_ == ROOM_GARDEN && IsNightHours() ? static_cast<s32>(ROOM_ROMPER) : room_; }

void GameState::SetRoom(s32 room) {
  if (room < 0 || room >= ROOM_COUNT) return;
  room_ = static_cast<u8>(room);
  // gardenFlag_, which UpdateTime reads to turn health decay around, lasts only while the garden
  // is set.
  if (room != ROOM_GARDEN) gardenFlag_ = 0;
}

bool GameState::IsGardenAtNight() const { return room_ == ROOM_GARDEN && IsNightHours(); }

const char* GameState::GetRoomLevelName() const { return NamesOf(GetRoom()).room; }

bool GameState::IsRoomLevel(const char* name) {
  if (!name) return false;
  for (const RoomNames& r : kRooms)
    if (StrCmpNoCase(name, r.room) == 0) return true;
  return false;
}

const char* GameState::GetRoomMenuName() const { return NamesOf(GetRoom()).menu; }

const char* GameState::GetPhotoLevelName() {
  const Photo* p = photos_.GetViewedPhoto();
  return NamesOf(p ? p->room : 0).photo;
}

const char* GameState::GetPhotoDeleteLevelName() {
  const Photo* p = photos_.GetViewedPhoto();
  return NamesOf(p ? p->room : 0).remove;
}

const char* GameState::GetPhotoCommentKey() {
  const Photo* p = photos_.GetViewedPhoto();
  return NamesOf(p ? p->room : 0).comment;
}

void GameState::SelectTutorial(s32 id) {
  // Ids are built as phase times 5 plus 2 plus room, so phase 1 in room 3 gives 10.
  if (id < 0 || id >= kMaxTutorials) {
    // The tutorial table ends at 22 (phase 4 has no room tutorials): the
    // tutorial in force stays.
    LogError(LOG_GAME, "GameState: invalid tutorial ID %d (0..%d): tutorial %d kept", id, kMaxTutorials - 1,
             static_cast<s32>(nanny_.GetTutorialId()));
    return;
  }
  nanny_.SetTutorial(id);
}

void GameState::OnRoomChange(s32 event, const char* levelName) {
  // Only event 64 is handled. Without a level name, the room in force is kept and only its
  // tutorial is chosen again.
  if (event != 64) return;
  if (!levelName) {
    SelectTutorial(baby_.GetPhase() * 5 + 2 + GetRoom());
    return;
  }
  char name[64];
  // The name is cut at 63 characters and at the first ';', so Room_Kitchen;x is looked up as
  // Room_Kitchen. An unknown room changes nothing.
  std::strncpy(name, levelName, sizeof name - 1);
  name[sizeof name - 1] = 0;
  if (char* cut = std::strchr(name, ';')) *cut = 0;
  const s32 room = GetRoomFromLevelName(name);
  if (room < 0) return;
  SetRoom(room);
  SelectTutorial(baby_.GetPhase() * 5 + 2 + room);
}

void GameState::SetPhaseTutorial() { SelectTutorial(baby_.GetPhase() * 5 + 2 + GetRoom()); }

void GameState::RestartTutorialsAndContest() {
  // Sets tutorial 22 directly, without the range check of SelectTutorial, and restarts the contest
  // for the current phase.
  nanny_.SetTutorial(22);
  contests_.InitContest(baby_.GetPhase());
}

// ---------------------------------------------------------------------------
// Time

void GameState::SetMinigameTime(s32 row, s32 success) {
  const MiniGame* m = Minigames::Get(row);
  if (!m) {
    LogError(LOG_GAME, "GameState::SetMinigameTime: \"Minigames\" has no row %d", row);
    return;
  }
  // Only stored here; ApplyPendingTime adds it to the clock later.
  pendingSeconds_ = static_cast<u32>(success ? m->successTime : m->failedTime);
}

void GameState::UpdateTime(f32 dt) {
  UpdateAdviceTimer(dt);
  // A 0.1 second frame adds 3 seconds to the clock and to each stat's decay.
  const f32 s = dt * 30.0f;
  baby_.AddTime(s);
  const f32 dirt = dirt_[GetRoom()];
  s32 stepped = 0;
  for (s32 i = 0; i < BabyStats::kCount; ++i) {
    f32 t = s;
    // With gardenFlag_ set, health decay runs backwards. Cleanliness decays faster with the room's
    // dirt: dirt 0.5 doubles it and dirt 1 triples it.
    if (i == BabyStats::kHealth && gardenFlag_) t = -s;
    if (i == BabyStats::kCleanliness) t = s * (1.0f + 2.0f * dirt);
    stepped |= baby_.Stats().ApplyDecay(i, t);
  }
  // An alert is picked only when some stat's decay reports a step.
  if (stepped) PickNannyAlert();
  RemovePrepareFoodItem();
}

void GameState::ApplyPendingTime(s32 applyDecay) {
  if (pendingSeconds_ == 0) return;
  const f32 seconds = static_cast<f32>(pendingSeconds_);
  baby_.AddTime(seconds);
  // The owed seconds are added once and then cleared; stats decay only when applyDecay is set.
  if (applyDecay) {
    const s32 room = GetRoom();
    for (s32 i = 0; i < BabyStats::kCount; ++i) {
      f32 t = seconds;
      // Here the garden triples health decay instead of reversing it, and an alert is picked after
      // each stat that steps.
      if (i == BabyStats::kHealth && room == ROOM_GARDEN) t = seconds * 3.0f;
      if (i == BabyStats::kCleanliness) t = seconds * (1.0f + 2.0f * dirt_[room]);
      if (baby_.Stats().ApplyDecay(i, t)) PickNannyAlert();
    }
  }
  pendingSeconds_ = 0;
}

void GameState::StartNight() {
  // Every room's dirt rises by 0.1 a night, up to 1, so 0.95 becomes 1.0.
  for (f32& d : dirt_) d = d + 0.1f > 1.0f ? 1.0f : d + 0.1f;
  baby_.AddNightMoney();
  relatives_.ClearLastAlerts();
  inventory_.RemoveCategoryFromRoom(16);
  inventory_.RemoveCategoryFromRoom(15);
  const u32 month = baby_.GetMonth();
  const u32 sex = baby_.Body().GetTraits().gender + 1u;
  // When nothing of category 47 fits the month and sex in the room, the best owned item replaces
  // categories 10 to 14 and the baby is dressed again. With none owned, the room stays as it is.
  if (inventory_.FindObjInRoom(47, month, sex) < 0) {
    const s32 best = inventory_.FindBestObj(47, month, sex);
    if (best >= 0) {
      for (s32 c = 10; c <= 14; ++c) inventory_.RemoveCategoryFromRoom(c);
      inventory_.SetInvObjInRoom(best);
      DressBaby();
    }
  }
  SetRoomMode(ROOM_MODE_NIGHT);
}

const char* GameState::GetRandomRoomLevel() const {
  const RoomActivities& list = kActivities[GetRoom()];
  // The draw comes before the empty check, so the random sequence advances even for rooms without
  // activities.
  const u32 r = GetRandom().Get(65535);
  if (list.count == 0) return nullptr;
  // With one level, draws below 32768 give 0 and the rest give 1, which the clamp below brings
  // back to 0.
  u32 index = (r * list.count + 32768u) / 65536u;
  // The rounding reaches count for the upper draws: they take the last level.
  if (index >= list.count) index = list.count - 1u;
  return list.levels[index];
}

// ---------------------------------------------------------------------------
// Events

bool GameState::IsEventPending() const {
  return eventFlag_ || relatives_.GetVisitor() >= 0 || relatives_.GetDoorState() > FiguresDB::kNoVisit;
}

bool GameState::CanStartEvent(bool checkRoomMode) const {
  if (adviceId_ || IsEventPending()) return false;
  return !checkRoomMode || GetRoomMode() == ROOM_MODE_FREE;
}

bool GameState::IsContestOver() const {
  // Over only once a photo has been sent (bit 2), with no advice, no event and a free room mode,
  // and when the contest reports closed for this baby.
  return (contests_.GetSentPhotoFlags() & 2) && !adviceId_ && !IsEventPending() &&
         GetRoomMode() == ROOM_MODE_FREE && contests_.IsClosed(baby_);
}

// ---------------------------------------------------------------------------
// Advice

void GameState::SetNannyAdvice(s32 id, f32 seconds, bool mayClose) {
  // Asking for the advice already shown only updates whether it may be closed, so its timer is not
  // restarted.
  if (id == adviceId_) {
    mayClose_ = mayClose ? 1 : 0;
    return;
  }
  // Ids outside 0..kMaxAdvice become 0, which clears the balloon. A timer of 0 never expires,
  // since UpdateAdviceTimer skips a zero timer.
  adviceId_ = static_cast<u8>(id < 0 || id > kMaxAdvice ? 0 : id);
  adviceTimer_ = seconds;
  adviceChanged_ = 1;
  mayClose_ = mayClose ? 1 : 0;
}

void GameState::ResetNannyAndVisits() {
  adviceId_ = 0;
  adviceTimer_ = 0.0f;
  adviceChanged_ = 1;
  mayClose_ = 1;
  nanny_ = Nanny();
  relatives_ = FiguresDB();
  lastAlert_ = kNoAlert;
  gameFinished_ = 0;
}

const NannyAdvices* GameState::GetAdviceRow(s32 id) {
  return id >= 1 && id <= kMaxAdvice ? Nanny::GetAdvice(id) : nullptr;
}

bool GameState::TakeAdviceChanged() {
  const bool changed = adviceChanged_ != 0;
  adviceChanged_ = 0;
  return changed;
}

void GameState::QueueNannyAdvice(s32 id, f32 seconds, bool mayClose) {
  queuedId_ = static_cast<u8>(id < 0 || id > kMaxAdvice ? 0 : id);
  queuedDelay_ = seconds;
  queuedMayClose_ = mayClose ? 1 : 0;
}

void GameState::ShowQueuedNannyAdvice() {
  if (!queuedId_) return;
  // The queued advice replaces the shown one only when different; otherwise the running timer is
  // kept. The queue is emptied either way.
  if (queuedId_ != adviceId_) {
    adviceId_ = queuedId_;
    adviceTimer_ = queuedDelay_;
    adviceChanged_ = 1;
  }
  mayClose_ = queuedMayClose_;
  queuedId_ = 0;
}

void GameState::CloseNannyAdvice() {
  // Advice that may not be closed stays and is only flagged as changed, so its face is shown
  // again.
  if (!mayClose_) {
    if (adviceId_) adviceChanged_ = 1;
    return;
  }
  adviceTimer_ = 0.0f;
  if (adviceId_) {
    adviceId_ = 0;
    adviceChanged_ = 1;
  }
}

void GameState::UpdateAdviceTimer(f32 seconds) {
  // On expiry the advice is removed and closing is allowed again.
  if (adviceTimer_ == 0.0f) return;
  adviceTimer_ -= seconds;
  if (adviceTimer_ > 0.0f) return;
  adviceTimer_ = 0.0f;
  if (adviceId_) {
    adviceId_ = 0;
    adviceChanged_ = 1;
  }
  mayClose_ = 1;
}

const char* GameState::GetAdviceText() {
  const NannyAdvices* row = GetAdviceRow(adviceId_);
  if (row) {
    // Text is built only when the row differs from the one last built, so EndContest runs on that
    // build and not on every call.
    if (row != cachedAdvice_) {
      cachedAdvice_ = row;
      const char* text = GameText::Get(row->message);
      switch (adviceId_) {
        case 81:
        case 89:
        case 90:
        case 107:
        case 108:
          // These ids show nannyText_ instead of the table's message.
          std::snprintf(adviceText_, sizeof adviceText_, "%s", nannyText_.c_str());
          break;
        case 105: {
          // The prize is read while the photo is still in the contest; a
          // rebuild of the text (a language change) keeps it.
          if (contests_.GetSentPhotoFlags() & 2)
            if (const ContestRules* c = Contests::GetRules(contests_.GetSentContest())) wonPrize_ = c->prize;
          GameText::Format(adviceText_, sizeof adviceText_, row->message.GetName(), text, "f",
                           static_cast<double>(wonPrize_));
          EndContest();
          break;
        }
        case 106:
          EndContest();
          std::snprintf(adviceText_, sizeof adviceText_, "%s", text ? text : "");
          break;
        default:
          std::snprintf(adviceText_, sizeof adviceText_, "%s", text ? text : "");
          break;
      }
    }
    return adviceText_;
  }
  // With no advice and no activity, a pending alert or visit sets eventFlag_ while its text is
  // read, and IsEventPending then reports it.
  if (activity_ == kNoActivity) {
    if (const NannyAlerts* alert = nanny_.GetAlertRow()) {
      eventFlag_ = 1;
      const char* text = GameText::Get(alert->advice);
      return text ? text : "";
    }
    if (relatives_.GetVisitor() >= 0 || relatives_.GetDoorState() != FiguresDB::kNoVisit) {
      eventFlag_ = 1;
      if (relatives_.GetDoorState() == FiguresDB::kMessageShown) return relatives_.GetText();
    }
  }
  return "";
}

bool GameState::GetNannyFace(const char** face, const NannySounds& sounds) {
  const char* shown = "";
  bool result = false;
  // Sources are tried in order: a changed advice; then a changed alert when nothing else is on
  // show; then nothing while the nanny is showing; then the door and visitor, which are also
  // advanced here.
  if (adviceChanged_) {
    adviceChanged_ = 0;
    shown = nanny_.GetAdviceFace(adviceId_);
    result = true;
  } else if (activity_ == kNoActivity && !adviceId_ && relatives_.GetDoorState() != FiguresDB::kMessageShown &&
             nanny_.IsAlertChanged(face_.c_str())) {
    visitTimer_ = 3.0f;
    shown = nanny_.GetAlertFace(sounds.alert1, sounds.alert2);
    result = true;
  } else if (nanny_.IsShowing()) {
    result = false;
  } else {
    relatives_.UpdateDoor(sounds.knock, sounds.payment);
    shown = relatives_.TakeVisitorFace();
    result = shown && *shown;
  }
  // face_ keeps the last face shown, which the alert check compares against.
  if (result) face_ = shown ? shown : "";
  if (face) *face = shown ? shown : "";
  return result;
}

// ---------------------------------------------------------------------------
// Alerts

void GameState::PickNannyAlert() {
  // number counts only rows with a positive threshold. The first row whose check succeeds ends the
  // search, and if none does, the alert is cleared.
  s32 number = 0;
  for (s32 row = 0; row < Nanny::GetAlertCount(); ++row) {
    const NannyAlerts* a = Nanny::GetAlertInfo(row);
    if (!a || a->threshold <= 0) continue;
    if (baby_.Behaviour().CheckAlert(a->stat, a->threshold, static_cast<u8>(number))) return;
    ++number;
  }
  baby_.Behaviour().SetAlert(kNoAlert);
}

void GameState::ResetNannyAlert() {
  // Acts only when lastAlert_ is 0.
  if (lastAlert_ != 0) return;
  lastAlert_ = kNoAlert;
  relatives_.ClearLastAlerts();
  nanny_.SetAlert(kNoAlert);
}

void GameState::UpdateAlertsAndVisits() {
  if (!Process_IsIdle(PROCESS_SELECT_CURRENT) || adviceId_ || relatives_.GetDoorState() != FiguresDB::kNoVisit ||
      nanny_.IsAway())
    return;
  const u8 alert = baby_.Behaviour().GetAlert();
  // When the same alert is still standing, it repeats. More than 8 repeats, with the stats below
  // kEnergy summing to 5 or less, takes the baby away.
  if (alert == lastAlert_ && alert == nanny_.GetAlert()) {
    nanny_.RepeatAlert(RTimer::frameTime);
    s32 sum = 0;
    for (s32 i = 0; i < BabyStats::kEnergy; ++i) sum += baby_.Stats().Get(i);
    if (nanny_.GetRepeatCount() > 8 && sum <= 5) nanny_.TakeBabyAway();
    return;
  }
  lastAlert_ = alert;
  if (nanny_.SetAlert(alert)) visitTimer_ = 3.0f;
  if (relatives_.OnVisitAlert(alert)) {
    // A full inventory drops the gift instead of offering it.
    if (inventory_.GetCount() >= Inventory::kEntries) {
      relatives_.ClearGift();
      return;
    }
    const u32 month = baby_.GetMonth();
    const u32 sex = baby_.Body().GetTraits().gender + 1u;
    // Walks the gifts until one is not already held and fits. Sex 0 fits either gender, and the
    // month must lie in fromMonth+1..toMonth+1, so fromMonth 3 and toMonth 6 allow months 4 to 7.
    // With none suitable, the loop ends when PickGift gives null.
    for (const GameObject* gift = relatives_.GetGift(); gift; gift = relatives_.PickGift()) {
      const bool held = inventory_.FindEntry(gift) >= 0;
      const bool valid = gift->fromMonth < month && month <= gift->toMonth + 1u && (gift->sex == 0 || gift->sex == sex);
      if (!held && valid) break;
    }
  } else if (relatives_.OnKnockAlert(lastAlert_)) {
    nanny_.SetAlert(14);
    // A doctor that cannot be prepared with the baby's stats and money is cancelled, and the baby
    // is taken away.
    if (!relatives_.PrepareDoctor(baby_.Stats(), baby_.GetMoney())) {
      relatives_.CancelDoctor();
      nanny_.TakeBabyAway();
    }
  }
}
