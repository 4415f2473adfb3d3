// The game object's side of the save: filling the two streams before a
// save, taking them after a load, the three callbacks of the save flow, the
// start of a save operation and the save level's step.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/GameString.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/scene/ProcessManager.h"
#include "game/model/GameState.h"
#include "game/model/SaveFields.h"

namespace {

// Field ids the game writes into the data stream after the baby's and the inventory's own fields.
// SetDataPreSave and GetDataPostLoad use the same ids in the same order, so an id changed on one
// side must change on the other.
enum : u32 {
  kFieldRoom = 314,
  kFieldDirt = 315,       // 315-319
  kFieldTutorials = 320,  // 320-340: tutorials 2..22
  kFieldFoodDeadline = 341,
  kFieldContestFlags = 342,
  kFieldContestSent = 343,
  kFieldMusicVolume = 344,
  kFieldSfxVolume = 345,
  kFieldLanguage = 346,
};
// Saved tutorial i is tutorial 2 + i. So 21 flags cover tutorials 2..22 and land on fields
// 320..340; tutorial 22, for example, is field 320 + 20.
enum : s32 { kFirstSavedTutorial = 2, kSavedTutorials = 21 };
constexpr f32 kLevelFade = 0.1367f;
// The level StartSaveProcess enters while the save flow runs; StepSaveLevel leaves it once the
// flow is idle.
const char* const kSaveLevel = "Menu_SaveGameProcess";

// The name at index n of a '|'-separated list ("" past its end).
std::string ListEntry(const char* list, s32 n) {
  // A null list reads as empty. Example: ListEntry("A|B|C", 1) erases up to the first bar, leaving
  // "B|C", then cuts at the next bar to give "B". ListEntry("A", 2) finds no bar and gives "".
  std::string rest = list ? list : "";
  for (; n > 0; --n) {
    const size_t bar = rest.find('|');
    if (bar == std::string::npos) return "";
    rest.erase(0, bar + 1);
  }
  return rest.substr(0, rest.find('|'));
}

// The alphabet's capitals of a Windows-1252 text: a-z, the accented small
// letters and œ.
void ToUpper1252(char* text) {
  for (u8* p = reinterpret_cast<u8*>(text); *p; ++p) {
    // In Windows-1252, subtracting 0x20 moves 0xE0..0xFE onto the capitals at 0xC0..0xDE. 0xF7 is
    // the division sign, not a letter, so it is left alone. 0xFF is outside the range and stays as
    // it is.
    if ((*p >= 'a' && *p <= 'z') || (*p >= 0xE0 && *p <= 0xFE && *p != 0xF7))
      *p = static_cast<u8>(*p - 0x20);
    else if (*p == 0x9C)
      *p = 0x8C;
  }
}

void ReadSlotHeader(bool present) {
  // The save flow calls these free functions; each reaches the game through GameState::Get() and
  // does nothing, or returns false, when there is no game.
  if (GameState* game = GameState::Get()) game->SaveFlow().ReadHeader(present);
}

bool PostLoad() {
  GameState* game = GameState::Get();
  return game && game->PostLoadSlot();
}

bool PreSave() {
  GameState* game = GameState::Get();
  return game && game->PreSaveSlot();
}

}  // namespace

// Hands the flow its three callbacks: header read, after-load and before-save.
void GameState::SetupSaveFlow() { save_.Setup(ReadSlotHeader, PostLoad, PreSave); }

// ---------------------------------------------------------------------------
// The BABY stream

bool GameState::SetDataPreSave() {
  BitStream* s = save_.OpenDataStream();
  // The baby's fields go in first, then the inventory's. On any failure EndStream closes the
  // stream before false is returned, so no stream is left open.
  if (!s || !baby_.Save(*s) || !inventory_.Save(*s)) {
    LogError(LOG_GAME, "GameState::SetDataPreSave() Failed!");
    save_.EndStream();
    return false;
  }
  s->Set(kFieldRoom, static_cast<u32>(GetRoom()));
  // Dirt is stored in tenths and truncated by the s32 cast: 0.37 becomes 3 and reads back as 0.3.
  for (s32 r = 0; r < ROOM_COUNT; ++r) s->Set(kFieldDirt + r, static_cast<u32>(static_cast<s32>(dirt_[r] * 10.0f)));
  for (s32 t = 0; t < kSavedTutorials; ++t)
    s->Set(kFieldTutorials + t, nanny_.IsTutorialDone(kFirstSavedTutorial + t) ? 1u : 0u);
  s->Set(kFieldFoodDeadline, foodDeadline_);
  s->Set(kFieldContestFlags, contests_.GetSentPhotoFlags());
  s->Set(kFieldContestSent, contests_.GetSentContest());
  s->Set(kFieldMusicVolume, static_cast<u32>(GetMusicVolume()));
  s->Set(kFieldSfxVolume, static_cast<u32>(GetSfxVolume()));
  s->Set(kFieldLanguage, static_cast<u32>(GameString::GetCurrentLanguage()));
  // The header is written only after every field is set.
  if (!save_.WriteHeader()) {
    LogError(LOG_GAME, "GameState::SetDataPreSave() Failed!");
    save_.EndStream();
    return false;
  }
  char summary[160];
  FormatSummary(summary, sizeof summary);
  LogInfo(LOG_GAME, "Saving '%s': %s", save_.GetCurrentFileName(), summary);
  return true;
}

void GameState::FormatSummary(char* out, s32 size) const {
  if (!out || size <= 0) return;
  const BabyStats& st = baby_.Stats();
  // Money is held in cents: 1234 gives whole 12 and cents 34, printed as "12.34". snprintf cuts
  // the summary to size.
  const s32 whole = baby_.GetMoneyCents() / 100, cents = baby_.GetMoneyCents() % 100;
  std::snprintf(out, static_cast<size_t>(size),
                "Game summary: name \"%s\" phase %d age %u stats %d %d %d %d %d %d money %d.%02d inventory %d",
                baby_.GetName(), static_cast<int>(baby_.GetPhase()), static_cast<unsigned>(baby_.GetAge()),
                st.Get(BabyStats::kNourishment), st.Get(BabyStats::kLove), st.Get(BabyStats::kHappiness),
                st.Get(BabyStats::kHealth), st.Get(BabyStats::kCleanliness), st.Get(BabyStats::kEnergy),
                static_cast<int>(whole), static_cast<int>(cents), static_cast<int>(inventory_.GetCount()));
}

bool GameState::GetDataPostLoad() {
  BitStream* s = save_.LoadData(true);
  // This check only logs and returns. A file is marked damaged further down, and only when a field
  // fails to read.
  if (!s || save_.IsCurrentFileDamaged()) {
    LogError(LOG_GAME, "GameState::GetDataPostLoad() Failed! (the game block of the slot does not read back)");
    save_.EndStream();
    return false;
  }
  // Everything is read into copies first: a load that fails anywhere
  // changes nothing of the game.
  BabyData baby = baby_;
  Inventory inventory = inventory_;
  s32 room = 0, dirt[ROOM_COUNT] = {}, tutorials[kSavedTutorials] = {}, deadline = 0, flags = 0, sent = 0;
  s32 music = 0, sfx = 0, language = 0;
  // Reads follow the order of SetDataPreSave. The && chain and the loop conditions stop at the
  // first field that fails, leaving the rest unread.
  bool ok = baby.Load(*s) && inventory.Load(*s) && ReadField(*s, kFieldRoom, room);
  for (s32 r = 0; ok && r < ROOM_COUNT; ++r) ok = ReadField(*s, kFieldDirt + r, dirt[r]);
  for (s32 t = 0; ok && t < kSavedTutorials; ++t) ok = ReadField(*s, kFieldTutorials + t, tutorials[t]);
  ok = ok && ReadField(*s, kFieldFoodDeadline, deadline) && ReadField(*s, kFieldContestFlags, flags) &&
       ReadField(*s, kFieldContestSent, sent) && ReadField(*s, kFieldMusicVolume, music) &&
       ReadField(*s, kFieldSfxVolume, sfx) && ReadField(*s, kFieldLanguage, language);
  if (!ok) {
    LogError(LOG_GAME, "GameState::GetDataPostLoad() Failed! ('%s' is marked damaged; the game is kept)",
             save_.GetCurrentFileName());
    save_.MarkCurrentFileDamaged();
    save_.EndStream();
    return false;
  }
  // Applied only after every field has read; baby and inventory are replaced whole from their
  // copies.
  baby_ = baby;
  inventory_ = inventory;
  SetRoom(room);
  // Tenths back to dirt: a stored 3 becomes 0.3.
  for (s32 r = 0; r < ROOM_COUNT; ++r) SetRoomDirt(r, static_cast<f32>(dirt[r]) / 10.0f);
  for (s32 t = 0; t < kSavedTutorials; ++t) nanny_.SetTutorialDone(kFirstSavedTutorial + t, tutorials[t] != 0);
  foodDeadline_ = static_cast<u32>(deadline);
  contests_.SetSentPhotoFlags(static_cast<u8>(flags));
  contests_.SetSentContest(static_cast<u8>(sent));
  SetMusicVolume(music);
  SetSfxVolume(sfx);
  // The saved language (field 346) is read and checked, not applied: the
  // language chosen at start-up stays.
  PickNannyAlert();
  RestartTutorialsAndContest();
  baby_.AddSeconds(0);
  // The stream is ended before the summary, which reads only the already-applied game values.
  save_.EndStream();
  char summary[160];
  FormatSummary(summary, sizeof summary);
  LogInfo(LOG_GAME, "Loaded '%s': %s", save_.GetCurrentFileName(), summary);
  return true;
}

// ---------------------------------------------------------------------------
// The FOTO stream

bool GameState::SetPhotoPreSave() {
  BitStream* s = save_.OpenPhotoStream();
  // Photos are written into the stream, then the photo block is written. A failure in either ends
  // the stream and returns false.
  if (!s || !photos_.Save(*s) || !save_.WritePhotos()) {
    LogError(LOG_GAME, "GameState::SetPhotoPreSave() Failed!");
    save_.EndStream();
    return false;
  }
  return true;
}

bool GameState::GetPhotoPostLoad() {
  // EndStream runs whether or not the read succeeded. Unlike the data block, a failed photo read
  // marks nothing damaged.
  BitStream* s = save_.LoadPhotos(true);
  const bool ok = s && photos_.Load(*s);
  save_.EndStream();
  if (!ok) LogError(LOG_GAME, "GameState::GetPhotoPostLoad() Failed!");
  return ok;
}

// ---------------------------------------------------------------------------
// The flow's callbacks

bool GameState::PreSaveSlot() {
  save_.SetCurrentSlot(-1);
  // When the buffer is not this slot's own image, both blocks are filled: photos first, then data.
  if (!save_.IsCurrentFileLoaded()) {
    // The buffer holds another slot's image (or none): this slot gets both
    // of its blocks from the game, never a block of another slot.
    if (u8* buffer = save_.GetDataBuffer()) std::memset(buffer, 0, save_.GetDataBufferSize());
    if (!SetPhotoPreSave()) return false;
    return SetDataPreSave();
  }
  // Otherwise only the block of the current pass is refreshed; photoData_ picks which.
  return photoData_ ? SetPhotoPreSave() : SetDataPreSave();
}

// photoData_ decides which block the loaded stream is taken as.
bool GameState::PostLoadSlot() { return photoData_ ? GetPhotoPostLoad() : GetDataPostLoad(); }

// ---------------------------------------------------------------------------
// Operations

void GameState::StartSaveProcess(s32 operation, const char* nextLevel) {
  // Only SAVE_OP_PHOTOS starts on the photo block. Load and save start on the data block, and
  // StepSaveLevel switches to photos for their second pass.
  photoData_ = operation == SAVE_OP_PHOTOS ? 1 : 0;
  saveOperation_ = operation;
  saveDoneTold_ = 0;
  const char* next = nextLevel ? nextLevel : "";
  // The name must be shorter than the capacity to leave room for the terminator. A name that is
  // too long is dropped, and StepSaveLevel then returns SAVE_LEVEL_NO_NEXT.
  if (std::strlen(next) >= static_cast<size_t>(loadSaveNextLevel_.Capacity())) {
    LogError(LOG_GAME, "GameState::StartSaveProcess: the follow-up level \"%.40s...\" is too long: none", next);
    next = "";
  }
  loadSaveNextLevel_ = next;
  // Every operation without its own case, save, delete group and photos among them, starts a save.
  switch (operation) {
    case SAVE_OP_STARTUP: save_.DoStartup(); break;
    case SAVE_OP_LOAD: save_.DoLoad(); break;
    case SAVE_OP_DELETE: save_.DeleteSlot(false); break;
    default: SaveGame(false); break;
  }
  // Bit 1 is cleared while the flow runs; StepSaveLevel sets it again when the flow is idle.
  SetSystemBit(1, false);
  Go2Level(kSaveLevel, PROCESS_SELECT_CURRENT, 0, kLevelFade);
}

bool GameState::SaveGame(bool resetLastMode) {
  // Ten bytes plus the terminator: a name like "Alexandrina" is cut to "Alexandrin" and stored as
  // "ALEXANDRIN".
  char name[11];
  std::snprintf(name, sizeof name, "%s", baby_.GetName());
  ToUpper1252(name);
  save_.CurrentHeader().name = name;
  if (resetLastMode) save_.ResetLastMode();
  return save_.DoSave();
}

bool GameState::LoadGame(bool resetLastMode) {
  if (resetLastMode) save_.ResetLastMode();
  return save_.DoLoad();
}

void GameState::SetDefaultSlotName() {
  char name[11];
  // Slot 3 gives "SLOT 3" after upper-casing.
  std::snprintf(name, sizeof name, "Slot %d", static_cast<int>(save_.GetCurrentSlot()));
  ToUpper1252(name);
  save_.CurrentHeader().name = name;
}

GameState::SaveLevelStep GameState::StepSaveLevel(u8& secondPass) {
  save_.Update(GetSystemState() >= 1);
  // Nothing happens until the flow has started, its mode is IDLE and the current process is idle.
  // secondPass is the caller's own state, kept across these calls.
  if (!save_.IsStarted() || save_.GetMode() != GameSaveUI::IDLE || !Process_IsIdle(PROCESS_SELECT_CURRENT))
    return SAVE_LEVEL_RUNNING;
  if (loadSaveNextLevel_.IsEmpty()) {
    LogError(LOG_GAME, "AI_MenuWithLoadSave::T_Loop() game->loadSaveNextLevel.IsEmpty(): can't change level!!!");
    return SAVE_LEVEL_NO_NEXT;
  }
  SetSystemBit(1, true);
  // A step counts as good only when the last operation succeeded and the current file is not
  // marked damaged.
  const bool ok = save_.LastOperationOk() && !save_.IsCurrentFileDamaged();
  const char* next = loadSaveNextLevel_.c_str();
  switch (saveOperation_) {
    case SAVE_OP_LOAD: {
      // A load takes two passes: the data block, then, only if that worked, the photo block. The
      // early return leaves the level in place for the second pass.
      if (!secondPass && ok) {
        secondPass = 1;
        photoData_ = 1;
        LoadGame(true);
        SetSystemBit(1, false);
        return SAVE_LEVEL_SECOND_PASS;
      }
      // Chooses the entry of the follow-up list. If the data pass failed, the index is 2; if the
      // photo pass worked, 1; if the photo pass failed, 3. With next "A|B|C|D", a full load goes
      // to "B", a failed data pass to "C" and a failed photo pass to "D".
      const s32 index = !secondPass ? 2 : ok ? 1 : 3;
      ClearContestPhotoMark();
      // A loaded game goes on where it was saved: a room named as the
      // load's follow-up stands for the saved room (which the game has
      // taken from the save), so a game saved in the kitchen opens there.
      if (index == 1 && IsRoomLevel(ListEntry(next, index).c_str())) {
        Go2Level(GetRoomLevelName(), PROCESS_SELECT_CURRENT, 0, kLevelFade);
        return SAVE_LEVEL_LEFT;
      }
      Go2LevelFromList(next, index, PROCESS_SELECT_CURRENT, 0, kLevelFade);
      return SAVE_LEVEL_LEFT;
    }
    case SAVE_OP_SAVE:
    case SAVE_OP_DELETE_GROUP: {
      // Save and delete group also take two passes, data then photos, the second started only when
      // the first succeeded.
      if (!secondPass && ok) {
        secondPass = 1;
        photoData_ = 1;
        SaveGame(true);
        SetSystemBit(1, false);
        return SAVE_LEVEL_SECOND_PASS;
      }
      if (saveOperation_ == SAVE_OP_SAVE) {
        // Both blocks written (or the second refused, which the flow has
        // told): the player's save is on the card.
        if (ok && !saveDoneTold_) LogInfo(LOG_GAME, "save done: '%s'", save_.GetCurrentFileName());
        saveDoneTold_ = 1;
        Go2Level(next, PROCESS_SELECT_CURRENT, 0, kLevelFade);
        return SAVE_LEVEL_LEFT;
      }
      s32 index = 0;
      // With no photos left, mode 0 goes to list entry 1 and mode 2 goes to the photo comment
      // level with photoView_ set. Any other case goes to entry 0.
      if (photos_.GetPhotoCount() == 0) {
        if (photos_.GetMode() == 0) {
          index = 1;
        } else if (photos_.GetMode() == 2) {
          photoView_ = 1;
          Go2Level(GetPhotoCommentKey(), PROCESS_SELECT_CURRENT, 0, kLevelFade);
          return SAVE_LEVEL_LEFT;
        }
      }
      Go2LevelFromList(next, index, PROCESS_SELECT_CURRENT, 0, kLevelFade);
      return SAVE_LEVEL_LEFT;
    }
    default:
      // Startup, delete and photo operations go to the follow-up string as a whole.
      Go2Level(next, PROCESS_SELECT_CURRENT, 0, kLevelFade);
      return SAVE_LEVEL_LEFT;
  }
}
