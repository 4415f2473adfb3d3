/*
 * Runs the save card's operations (startup scan, save, load, delete, check and allocation) as step
 * machines that Update advances once a frame. A Do… call starts a mode only from IDLE. Each step
 * shows a box from the message table, whose entry gives the next step, waits until the base is no
 * longer busy and a minimum show time has passed, then reads the base's last error. From there it
 * finishes, falls into a retry/cancel box, or chains into a delete or a check. A critical error
 * from the base overrides every mode. The Setup callbacks carry slot presence and the game data in
 * and out.
 */
#include "game/model/GameSaveUI.h"

#include <cstdio>
#include <cstring>

#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/RTimer.h"
#include "engine/scene/MsgBoxMgr.h"
#include "engine/scene/ProcessManager.h"

namespace {

// Each entry holds a text key, a layout and the step that LaunchMsg returns for the caller's
// step_. For example, entry 7 returns 1, so ProcessSave moves on to step 1.
const GameSaveUI::Message kMessageTable[GameSaveUI::kMessages] = {
    {"WII_NAND_02", "MsgBox_WiiBackMenu", 2},  {"WII_NAND_03", "MsgBox_WiiBackMenu", 2},
    {"WII_FIRSTALLOCATION", "MsgBox_Ok", 3},   {"WII_REALLOCATION", "MsgBox_Ok", 3},
    {"WII_LOADING", "MsgBox_NoBtn", 1},        {"WII_NAND_09", "MsgBox_NoBtn", 5},
    {"WII_LOADING", "MsgBox_NoBtn", 1},        {"WII_NAND_09", "MsgBox_NoBtn", 1},
    {"WII_DELETING", "MsgBox_NoBtn", 5},       {"WII_NAND_07", "MsgBox_RetryCancel", 2},
    {"WII_CONFIRM_DELETE", "MsgBox_YesNo", 3}, {"WII_LOAD_NOT_FOUND", "MsgBox_Ok", 2},
    {"WII_NEW_SAVE", "MsgBox_YesNo", 3},       {"WII_RETRY_SAVE", "MsgBox_YesNo", 3}};

// Chosen by the critical error index; any index of 3 or more uses the last key.
const char* const kCriticalKeys[3] = {"WII_NAND_12", "WII_NAND_11", "WII_NAND_08"};

const char* const kModeNames[GameSaveUI::kModeCount] = {"IDLE",     "STARTUP",  "SAVING", "LOADING",
                                                         "DELETING", "CHECKING", "CRITIC", "SHUTDOWN"};

enum : s32 { kNoBox = -1 };
constexpr f32 kShowSeconds = 1.0f;

// The manager frees boxes on its own (CloseAll, UnloadGUIs): a box is used
// only while it is still one of the open boxes.
bool IsOpenBox(const MsgBox* box) {
  // The box is first matched against the manager's open boxes and only then asked about a pending
  // close, so a freed pointer is never dereferenced.
  if (!box) return false;
  for (u32 i = 0; i < MsgBoxMgr::GetOpenCount(); ++i)
    if (MsgBoxMgr::GetBox(i) == box) return !box->IsCloseRequested();
  return false;
}

}  // namespace

const GameSaveUI::Message& GameSaveUI::GetMessage(s32 index) {
  // An out-of-range index falls back to entry 0.
  return kMessageTable[index >= 0 && index < kMessages ? index : 0];
}

const char* GameSaveUI::ModeName(s32 mode) { return mode >= 0 && mode < kModeCount ? kModeNames[mode] : "?"; }

GameSaveUI::GameSaveUI() = default;

GameSaveUI::~GameSaveUI() { CloseMessage(); }

bool GameSaveUI::Setup(HeaderReader header, StreamCallback postLoad, StreamCallback preSave) {
  static const SaveBannerInfo banner = {"banner.tpl", "Dorvelkin", "", 1};
  // The DS platform declares its files without a banner.
  const bool ok = Init(Files(), GetPlatform() == PLATFORM_DS ? nullptr : &banner);
  if (!ok) LogError(LOG_GAME, "GameSaveUI::Setup: the save files cannot be declared; saving is off");
  ResetHeaders();
  quick_ = 0;
  keepMessage_ = 0;
  started_ = 0;
  startFailed_ = 0;
  saveEnabled_ = 1;
  lastOk_ = 0;
  mode_ = lastMode_ = IDLE;
  step_ = 0;
  slotCounter_ = 0;
  header_ = header;
  postLoad_ = postLoad;
  preSave_ = preSave;
  // rescueTold_ starts at 0 when the card was remade, which makes startup step 0 tell the player
  // before anything else runs.
  rescueTold_ = EEPROM_File::GetRescue().happened ? 0 : 1;
  return ok;
}

MsgBox* GameSaveUI::GetMessageBox() const { return IsOpenBox(msg_) ? msg_ : nullptr; }

bool GameSaveUI::CurrentFileHasData() const {
  const SavefileProperty* f = GetCurrentFileProperty();
  return f && (f->flags & SAVEFILE_HAS_DATA) != 0;
}

// ---------------------------------------------------------------------------
// Starting operations

void GameSaveUI::Start(Mode mode, s32 step) {
  // Resets every per-operation flag, so no result from an earlier operation carries into this one.
  mode_ = mode;
  step_ = step;
  started_ = 0;
  startFailed_ = 0;
  lastOk_ = 0;
  ClearStatus();
}

bool GameSaveUI::Refuse(const char* what) {
  LogWarning(LOG_GAME, "GameSaveUI::%s refused: the flow is %s, last %s", what, ModeName(mode_), ModeName(lastMode_));
  // At rest, the refused operation counts as started and failed, so that no
  // caller takes the previous operation's outcome for its own.
  if (mode_ == IDLE) {
    started_ = 1;
    lastOk_ = 0;
  }
  return false;
}

bool GameSaveUI::DoStartup() {
  if (mode_ != IDLE) return Refuse("DoStartup");
  LogInfo(LOG_GAME, "GameSaveUI::DoStartup started");
  Start(STARTUP, 0);
  return true;
}

bool GameSaveUI::DoLoad() {
  // lastMode_ follows mode_ only in Update. A load that has just ended therefore refuses a new
  // DoLoad until the next Update, while a retry from a delete, where lastMode_ is DELETING, is
  // accepted.
  if (mode_ != IDLE || lastMode_ == LOADING) return Refuse("DoLoad");
  LogInfo(LOG_GAME, "GameSaveUI::DoLoad started");
  Start(LOADING, 0);
  return true;
}

bool GameSaveUI::DoSave() {
  if (mode_ != IDLE || lastMode_ == SAVING) return Refuse("DoSave");
  LogInfo(LOG_GAME, "GameSaveUI::DoSave started");
  Start(SAVING, 0);
  return true;
}

bool GameSaveUI::DeleteSlot(bool confirm) {
  if (mode_ != IDLE) return Refuse("DeleteSlot");
  SetCurrentSlot(-1);
  // With confirm, the delete starts at step 1 (the confirm box, message 10); without it, it starts
  // at step 4 (delete at once).
  LaunchDelete(REASON_DELETE, confirm);
  return true;
}

void GameSaveUI::LaunchDelete(u8 reason, bool confirm) {
  LogInfo(LOG_GAME, "GameSaveUI::LaunchDelete started");
  // Delete, failed-load and failed-save reasons differ here: the non-delete reasons start at step
  // 0, the retry/cancel box.
  Start(DELETING, reason == REASON_DELETE ? (confirm ? 1 : 4) : 0);
  reason_ = reason;
}

void GameSaveUI::LaunchCheck(u8 kind) {
  LogInfo(LOG_GAME, "GameSaveUI::LaunchCheck started");
  Start(CHECKING, 0);
  reason_ = kind;
}

// ---------------------------------------------------------------------------
// Messages

s32 GameSaveUI::LaunchMsg(s32 index) {
  if (index < 0 || index >= kMessages) {
    LogError(LOG_GAME, "GameSaveUI::LaunchMsg() Unexpected type = %d", index);
    return -1;
  }
  const Message& m = kMessageTable[index];
  // While a kept box is still open, no new box replaces it, but the caller still gets the new
  // entry's next step.
  if (GetMessageBox() && keepMessage_) return m.next;
  if (msg_) CloseMessage();
  const bool backMenu = std::strcmp(m.layout, "MsgBox_WiiBackMenu") == 0;
  msg_ = MsgBoxMgr::Add(Hash(m.key), Hash(m.layout), backMenu ? 1 : 3);
  if (msg_)
    msg_->SetMode(MSGBOX_SHOWN);
  else
    LogError(LOG_GAME, "GameSaveUI::LaunchMsg() mMsgBox has NOT been assigned! Check box style! (%s, %s)", m.key,
             m.layout);
  return m.next;
}

void GameSaveUI::CloseMessage() {
  // Only a box that is still open is asked to close; keepMessage_ and quick_ are cleared together
  // with the pointer.
  if (MsgBox* box = GetMessageBox()) box->RequestClose();
  msg_ = nullptr;
  keepMessage_ = 0;
  quick_ = 0;
}

s32 GameSaveUI::Answer() const {
  const MsgBox* box = GetMessageBox();
  // kNoBox (-1) means the box is gone. Most steps treat that as an answer, either OK or cancel.
  return box ? box->GetCode() : kNoBox;
}

bool GameSaveUI::TickTimer() {
  // Counts the show time down by the frame time and answers true once it has run out.
  timer_ -= RTimer::frameTime;
  return timer_ <= 0.0f;
}

void GameSaveUI::Finish(bool ok) {
  mode_ = IDLE;
  lastOk_ = ok ? 1 : 0;
  // An operation that ended has run, whatever steps it took (a delete or a
  // check launched on the way starts its own): the save level goes on.
  started_ = 1;
}

void GameSaveUI::GiveUp(const char* why) {
  LogWarning(LOG_GAME, "GameSaveUI: %s %s: nothing was deleted or written", ModeName(mode_), why);
  CloseMessage();
  EndStream();
  // Sets system bit 2 back, matching the steps that clear it while a save or an allocation runs.
  SetSystemBit(2, true);
  Finish(false);
}

void GameSaveUI::Fail(const char* what, s32 retryStep) {
  LogError(LOG_GAME, "GameSaveUI: %s failed on '%s' (error class %d, code %d): retry or cancel", what,
           GetCurrentFileName(), GetLastError(false), GetLastSysError());
  CloseMessage();
  EndStream();
  SetSystemBit(2, true);
  lastOk_ = 0;
  // failed_ is kept for the retry log, and retryStep_ is where a retry resumes.
  failed_ = what;
  retryStep_ = retryStep;
  LaunchMsg(9);
  // The step goes to kStepFailure, not to message 9's own next step, so the answer is read by
  // AnswerFailure.
  step_ = kStepFailure;
}

void GameSaveUI::AnswerFailure() {
  const s32 code = Answer();
  if (code == MSGBOX_CODE_RETRY) {
    LogInfo(LOG_GAME, "GameSaveUI: %s retried", failed_);
    CloseMessage();
    // A retry resumes at retryStep_ with started_ cleared, so a step that guards on started_ runs
    // again.
    step_ = retryStep_;
    started_ = 0;
    startFailed_ = 0;
    ClearStatus();
  } else if (code == MSGBOX_CODE_CANCEL || code == kNoBox) {
    GiveUp(code == kNoBox ? "ends: no box to ask retry or cancel with" : "cancelled by the player");
  }
}

// ---------------------------------------------------------------------------
// The frame

void GameSaveUI::Update(bool systemState) {
  if (mode_ != lastMode_) {
    LogInfo(LOG_GAME, "GameSaveUI::Update mode (%d):%s", static_cast<int>(mode_), ModeName(mode_));
    lastMode_ = mode_;
  }
  // A critical error takes over from any mode below CRITIC, and that mode's box is closed first.
  if (GetCriticalError() >= 0) {
    if (mode_ < CRITIC) {
      CloseMessage();
      mode_ = CRITIC;
    }
    ProcessCritical();
  }
  switch (mode_) {
    case IDLE:
      if (msg_) CloseMessage();
      return;
    case STARTUP: ProcessStartup(); break;
    case SAVING: ProcessSave(systemState); break;
    case LOADING: ProcessLoad(); break;
    case DELETING: ProcessDelete(); break;
    case CHECKING: ProcessChecks(); break;
    case CRITIC:
    case SHUTDOWN: return;
    default:
      LogError(LOG_GAME, "GameSaveUI::Update, unexpected process mode = %d", static_cast<int>(mode_));
      break;
  }
  // When an operation ends, quick_ takes keepMessage_, so the next operation's show timer starts
  // at zero.
  if (mode_ == IDLE) {
    ClearStatus();
    quick_ = keepMessage_;
  }
  // The base update runs only after a working mode's step; IDLE, CRITIC and SHUTDOWN return before
  // reaching it.
  GameInfoSave::Update();
}

void GameSaveUI::ProcessCritical() {
  if (mode_ != CRITIC) return;
  const s8 index = GetCriticalError();
  if (!GetMessageBox()) {
    // On the first pass this shows the no-button box and returns. Later passes wait until the
    // current process slot is idle or missing, then switch to SHUTDOWN with system state 10.
    msg_ = MsgBoxMgr::Add(Hash(kCriticalKeys[index < 3 ? index : 2]), Hash("MsgBox_NoBtn"), 0);
    if (msg_) {
      msg_->SetMode(MSGBOX_SHOWN);
      return;
    }
    LogError(LOG_GAME, "GameSaveUI: critical save error %d and no box to tell it", static_cast<int>(index));
  }
  ProcessSlot* slot = Process_GetSlot(PROCESS_SELECT_CURRENT);
  if (!slot || slot->IsIdle()) {
    mode_ = SHUTDOWN;
    SetSystemState(10);
  }
}

void GameSaveUI::ProcessStartup() {
  switch (step_) {
    case 0:
      if (!rescueTold_) {
        // The card was damaged and remade at Setup: the player is told which
        // saves were lost first.
        rescueTold_ = 1;
        const EEPROM_File::Rescue& rescue = EEPROM_File::GetRescue();
        u32 lost = 0;
        // Bit i is set for each of the first three slots that was lost. For example, slots 0 and 2
        // lost gives 5 and the key "WII_CARD_REPAIRED_5".
        for (size_t i = 0; i < rescue.fates.size() && i < (size_t)kSlots; ++i)
          if (rescue.fates[i] == EEPROM_File::REGION_LOST) lost |= 1u << i;
        char key[32];
        std::snprintf(key, sizeof key, "WII_CARD_REPAIRED_%u", lost);
        LogInfo(LOG_GAME, "GameSaveUI: the damaged save file was remade (%s kept as %s): telling %s", GetFileName(),
                rescue.keptAs.c_str(), key);
        if (msg_) CloseMessage();
        msg_ = MsgBoxMgr::Add(Hash(key), Hash("MsgBox_Ok"), 3);
        if (msg_) {
          msg_->SetMode(MSGBOX_SHOWN);
          step_ = kStepRescue;
          break;
        }
        LogError(LOG_GAME, "GameSaveUI: no box to tell the remade save file with");
      }
      // The allocation checks run before any header is read, and each one launches a check that
      // replaces this mode.
      if (NoFilesAllocated()) {
        LaunchCheck(REASON_FIRST_ALLOCATION);
      } else if (IsAllocationInconsistent()) {
        LaunchCheck(REASON_REALLOCATION);
      } else if (!started_) {
        started_ = 1;
        timer_ = kShowSeconds;
        // Message 4 returns step 1, where the slots are read.
        step_ = LaunchMsg(4);
        slotCounter_ = 0;
      }
      break;
    case 1: {
      const bool shown = TickTimer();
      if (IsBusy()) break;
      // One slot is read per pass: step 1 sets the slot and starts the load, step 2 reports it,
      // and control returns to step 1 until all three are done. It then waits for the show timer
      // before finishing.
      if (slotCounter_ < kSlots) {
        SetCurrentSlot(slotCounter_);
        StartLoad(true);
        step_ = 2;
      } else if (shown) {
        CloseMessage();
        slotCounter_ = 0;
        Finish(true);
      }
      break;
    }
    case 2: {
      TickTimer();
      if (IsBusy()) break;
      const bool present = CurrentFileHasData();
      const bool error = GetLastError(false) != 0;
      // A file that holds data but reports an error is marked damaged, and header_ is told that
      // data is present only for a clean read.
      if (present && error) {
        LogError(LOG_GAME, "GameSaveUI: '%s' holds data that does not read back: shown damaged", GetCurrentFileName());
        MarkCurrentFileDamaged();
      }
      if (header_) header_(present && !error);
      ++slotCounter_;
      step_ = 1;
      break;
    }
    case kStepRescue: {
      const s32 code = Answer();
      // Waits until OK is pressed or the box is gone.
      if (code != kNoBox && code != MSGBOX_CODE_OK) break;
      // Answered: the player has seen it, and the next start says nothing.
      // A box that went away unanswered is told again at the next start.
      if (code == MSGBOX_CODE_OK) EEPROM_File::ForgetRescue();
      CloseMessage();
      step_ = 0;
      break;
    }
    default:
      LogError(LOG_GAME, "GameSaveUI::ProcessStartup() Unexpected mode = %d", step_);
      break;
  }
}

void GameSaveUI::ProcessSave(bool systemState) {
  switch (step_) {
    case 0:
      // Message 7 returns step 1. quick_ skips the show time, and bit 2 stays cleared while the
      // save runs.
      step_ = LaunchMsg(7);
      timer_ = quick_ ? 0.0f : kShowSeconds;
      SetSystemBit(2, false);
      break;
    case 1:
      // The message has been drawn once; a missing box does not hold the save.
      if (started_) break;
      step_ = 2;
      started_ = 1;
      // A missing or refusing preSave_ callback fails before the card is touched; a retry resumes
      // at step 0.
      if (!preSave_ || !preSave_()) {
        Fail("the save's data", 0);
      } else if (!StartSave()) {
        Fail("starting the save", 0);
      }
      break;
    case 2: {
      const bool shown = TickTimer();
      // The step waits for the base to finish, then for the show time to pass or for systemState
      // to be set.
      if (IsBusy() || !(shown || systemState)) break;
      if (!keepMessage_) CloseMessage();
      SetSystemBit(2, true);
      const int error = GetLastError(false);
      // Error 3 while systemState is false goes to the delete flow with the failed-save reason
      // instead of the plain retry box.
      if (error == 3 && !systemState) {
        LaunchDelete(REASON_FAILED_SAVE, false);
      } else if (error) {
        LogError(LOG_GAME, "GameSaveUI::ProcessSave() Saving error = %d", error);
        Fail("saving", 0);
      } else {
        EndStream();
        Finish(true);
      }
      break;
    }
    case kStepFailure: AnswerFailure(); break;
    default:
      LogError(LOG_GAME, "GameSaveUI::ProcessSave() Unexpected mode = %d", step_);
      break;
  }
}

void GameSaveUI::ProcessLoad() {
  switch (step_) {
    case 0:
      // A slot without data skips loading and shows entry 11, whose next step is 2, where the
      // answer finishes the load as failed.
      if (CurrentFileHasData()) {
        if (started_) break;
        started_ = 1;
        step_ = LaunchMsg(6);
        timer_ = quick_ ? 0.0f : kShowSeconds;
        // A load that could not start is noted here but reported only after the message's show
        // time has passed.
        startFailed_ = StartLoad(false) ? 0 : 1;
      } else {
        started_ = 1;
        step_ = LaunchMsg(11);
      }
      break;
    case 1: {
      const bool shown = TickTimer();
      if (IsBusy() || !shown) break;
      if (startFailed_) {
        Fail("starting the load", 0);
        break;
      }
      if (!keepMessage_) CloseMessage();
      const int error = GetLastError(false);
      // Success needs both no error and a postLoad_ callback that accepts the data.
      if (error == 0 && postLoad_ && postLoad_()) {
        Finish(true);
        break;
      }
      keepMessage_ = 0;
      // A file with data or a damaged mark goes to the failed-load delete flow: retry runs DoLoad
      // again and cancel gives up, so nothing is deleted.
      if (CurrentFileHasData() || IsCurrentFileDamaged()) {
        LogError(LOG_GAME, "GameSaveUI::ProcessLoad() Loading error = %d ('%s' is kept and marked damaged)", error,
                 GetCurrentFileName());
        MarkCurrentFileDamaged();
        EndStream();
        LaunchDelete(REASON_FAILED_LOAD, false);
      } else {
        step_ = LaunchMsg(11);
      }
      break;
    }
    case 2: {
      const s32 code = Answer();
      if (code != kNoBox && code != MSGBOX_CODE_OK) break;
      CloseMessage();
      Finish(false);
      break;
    }
    case kStepFailure: AnswerFailure(); break;
    default:
      LogError(LOG_GAME, "GameSaveUI::ProcessLoad() Unexpected mode = %d", step_);
      break;
  }
}

void GameSaveUI::ProcessDelete() {
  switch (step_) {
    // Step 0 shows the retry/cancel box (next 2); step 1 shows the delete confirmation (next 3).
    case 0: step_ = LaunchMsg(9); break;
    case 1: step_ = LaunchMsg(10); break;
    case 2: {
      const s32 code = Answer();
      if (code == kNoBox) {
        GiveUp("ends: no box to ask retry or cancel with");
      } else if (code == MSGBOX_CODE_RETRY) {
        CloseMessage();
        switch (reason_) {
          case REASON_FIRST_ALLOCATION: step_ = 5; break;
          case REASON_FAILED_LOAD:
            // Finish comes first so mode_ is IDLE and the following DoLoad is not refused.
            Finish(false);
            DoLoad();
            break;
          case REASON_FAILED_SAVE:
            Finish(false);
            DoSave();
            break;
          default:
            LogError(LOG_GAME, "GameSaveUI::ProcessDelete() Unexpected Message index = %d", reason_);
            Finish(false);
            break;
        }
      } else if (code == MSGBOX_CODE_CANCEL) {
        // Cancelling a failed load gives up; other reasons go on to the delete confirmation.
        if (reason_ == REASON_FAILED_LOAD)
          GiveUp("given up by the player");
        else
          step_ = LaunchMsg(10);
      }
      break;
    }
    case 3: {
      const s32 code = Answer();
      if (code == kNoBox) {
        GiveUp("ends: no box to ask before deleting");
      } else if (code == MSGBOX_CODE_NO) {
        CloseMessage();
        // "No" ends a delete the player asked for; other reasons return to the retry/cancel box.
        if (reason_ != REASON_DELETE)
          step_ = 0;
        else
          Finish(false);
      } else if (code == MSGBOX_CODE_OK || code == MSGBOX_CODE_YES) {
        step_ = 4;
      }
      break;
    }
    case 4:
      started_ = 1;
      if (!StartDelete()) {
        // A delete that cannot start is retried from this same step.
        Fail("starting the delete", 4);
        break;
      }
      timer_ = quick_ ? 0.0f : kShowSeconds;
      // Message 8 returns step 5, where the delete's result is read.
      step_ = LaunchMsg(8);
      break;
    case 5: {
      const bool shown = TickTimer();
      if (IsBusy() || !shown) break;
      if (const int error = GetLastError(false)) {
        LogError(LOG_GAME, "GameSaveUI::ProcessDelete() NANDDelete error = %d", error);
        Fail("deleting", 4);
      } else {
        // After a delete, the check runs with the same reason; for REASON_DELETE the check then
        // allocates the slot again.
        LaunchCheck(reason_);
      }
      break;
    }
    case kStepFailure: AnswerFailure(); break;
    default:
      LogError(LOG_GAME, "GameSaveUI::ProcessDelete() Unexpected mode = %d", step_);
      break;
  }
}

void GameSaveUI::ProcessChecks() {
  switch (step_) {
    case 0:
      if (started_) break;
      started_ = 1;
      if (StartCheck())
        step_ = 1;
      else
        Fail("starting the check", 0);
      break;
    case 1: {
      if (IsBusy()) break;
      const int error = GetLastError(false);
      if (error >= 4) {
        // Errors 4 and 5 map to messages 0 and 1, and error 6 or above to error − 6; for example,
        // error 7 gives message 1, whose next step is 2. An index past the table makes LaunchMsg
        // answer -1, which fails.
        const s32 next = LaunchMsg(error >= 6 ? error - 6 : error - 4);
        if (next < 0)
          Fail("checking", 0);
        else
          step_ = next;
      } else if (error > 0) {
        LogError(LOG_GAME, "GameSaveUI::ProcessChecks() NANDCheck error = %d", error);
        Fail("checking", 0);
      } else {
        switch (reason_) {
          case REASON_FIRST_ALLOCATION:
          case REASON_REALLOCATION:
            // keepMessage_ is cleared so that this question replaces any kept box; messages 2 and
            // 3 both lead to step 3.
            keepMessage_ = 0;
            step_ = LaunchMsg(reason_ == REASON_FIRST_ALLOCATION ? 2 : 3);
            break;
          case REASON_FAILED_LOAD: step_ = LaunchMsg(12); break;
          case REASON_FAILED_SAVE: step_ = LaunchMsg(13); break;
          case REASON_DELETE: step_ = 4; break;
          default:
            LogError(LOG_GAME, "GameSaveUI::ProcessChecks() Unexpected Message index = %d", reason_);
            GiveUp("ends: unknown check");
            break;
        }
      }
      break;
    }
    case 2: {
      const s32 code = Answer();
      if (code != kNoBox && code != MSGBOX_CODE_OK) break;
      CloseMessage();
      mode_ = CRITIC;
      // With mode_ set to CRITIC, every later Update returns early.
      SetSystemState(GetPlatform() == PLATFORM_WII ? 5 : 4);
      break;
    }
    case 3: {
      const s32 code = Answer();
      if (code == kNoBox) {
        GiveUp("ends: no box to ask the question with");
      } else if (code == MSGBOX_CODE_OK || code == MSGBOX_CODE_YES) {
        // "Yes" after a failed save retries the save itself; other reasons go on to allocate.
        if (reason_ == REASON_FAILED_SAVE) {
          CloseMessage();
          Finish(false);
          DoSave();
        } else {
          step_ = 4;
        }
      } else if (code == MSGBOX_CODE_NO) {
        CloseMessage();
        Finish(false);
        // Declining turns saving off for every reason except the first allocation.
        if (reason_ != REASON_FIRST_ALLOCATION) saveEnabled_ = 0;
      }
      break;
    }
    case 4:
      started_ = 1;
      if (!StartAllocate()) {
        Fail("starting the allocation", 4);
        break;
      }
      timer_ = quick_ ? 0.0f : kShowSeconds;
      step_ = LaunchMsg(5);
      SetSystemBit(2, false);
      break;
    case 5: {
      const bool shown = TickTimer();
      if (IsBusy() || !shown) break;
      if (!keepMessage_) CloseMessage();
      SetSystemBit(2, true);
      if (const int error = GetLastError(false)) {
        LogError(LOG_GAME, "GameSaveUI::ProcessCheck() Error during file allocation = %d", error);
        Fail("allocating", 4);
        break;
      }
      // A newly allocated slot is reported to header_ as having no data.
      if (header_) header_(false);
      Finish(true);
      if (reason_ == REASON_REALLOCATION) {
        CloseMessage();
        // keepMessage_ is set after CloseMessage, which clears it, so that the flag carries into
        // the startup run that follows.
        keepMessage_ = 1;
        DoStartup();
      }
      break;
    }
    case kStepFailure: AnswerFailure(); break;
    default:
      LogError(LOG_GAME, "GameSaveUI::ProcessChecks() Unexpected mode = %d", step_);
      break;
  }
}
