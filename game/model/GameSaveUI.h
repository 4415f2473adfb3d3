#pragma once
// The save flow of the game: every operation on the save card (reading the
// three slot headers at start-up, loading a slot, saving the game or the
// photo book into it, deleting it, checking and allocating the card) as a
// state machine stepped once per frame that talks to the player through
// message boxes. The save level's process steps it (Update) while the level
// "Menu_SaveGameProcess" runs; GameState starts its operations.
//
// Modes: 0 IDLE, 1 STARTUP, 2 SAVING, 3 LOADING, 4 DELETING, 5 CHECKING,
// 6 CRITIC, 7 SHUTDOWN. An operation starts from IDLE only (the Do calls
// refuse otherwise, logged; a load or a save is also refused while the last
// mode seen by Update is that same operation, unless ResetLastMode) and ends
// in IDLE, except the critical and back-to-menu paths (CRITIC, SHUTDOWN).
// A refusal at rest counts as a failed operation (IsStarted, not
// LastOperationOk), so the save level never takes an earlier operation's
// success for the refused one.
//
// Messages (text key, message-box layout, the step that follows):
//    0 "WII_NAND_02"        "MsgBox_WiiBackMenu" 2    7 "WII_NAND_09"        "MsgBox_NoBtn"       1
//    1 "WII_NAND_03"        "MsgBox_WiiBackMenu" 2    8 "WII_DELETING"       "MsgBox_NoBtn"       5
//    2 "WII_FIRSTALLOCATION" "MsgBox_Ok"         3    9 "WII_NAND_07"        "MsgBox_RetryCancel" 2
//    3 "WII_REALLOCATION"   "MsgBox_Ok"          3   10 "WII_CONFIRM_DELETE" "MsgBox_YesNo"       3
//    4 "WII_LOADING"        "MsgBox_NoBtn"       1   11 "WII_LOAD_NOT_FOUND" "MsgBox_Ok"          2
//    5 "WII_NAND_09"        "MsgBox_NoBtn"       5   12 "WII_NEW_SAVE"       "MsgBox_YesNo"       3
//    6 "WII_LOADING"        "MsgBox_NoBtn"       1   13 "WII_RETRY_SAVE"     "MsgBox_YesNo"       3
// Critical messages by the save block's critical error: 0 "WII_NAND_12",
// 1 "WII_NAND_11", 2 "WII_NAND_08" ("MsgBox_NoBtn").
//
// What keeps the player's saves safe:
// - A failed operation never stays in its step: the flow closes its
//   message and asks "WII_NAND_07" (retry or cancel). Retry repeats the
//   operation; cancel, or no box to ask with, ends in IDLE with a log line
//   and nothing deleted or written.
// - A pre-save that fails writes nothing: the card keeps the slot as it was.
// - A question asked without a box (no GUI loaded) is never taken as
//   consent: the operation ends in IDLE, logged, nothing deleted or
//   allocated. Only the back-to-menu notices (messages 0 and 1) and the
//   "not found" notice go on without one.
// - A save file found damaged when the card is read (EEPROM_File::Init
//   keeps it aside and remakes the card of its whole slots) is told at the
//   next start-up, before anything else: "WII_CARD_REPAIRED_<lost>"
//   ("MsgBox_Ok"), where bit i of <lost> is set when slot i was lost. The
//   card keeps the news in its rescue note until the player answers the
//   box, so a game that ends before its first start-up tells it at the
//   start-up of the next one.
// - A slot whose data is on the card but does not read back (a region
//   checksum, a marker, a field out of range) is marked damaged: start-up
//   shows it damaged, a load of it asks retry or cancel and deletes nothing.
//
// GUI thread only.
#include "engine/core/Types.h"
#include "game/model/GameSave.h"

class MsgBox;

class GameSaveUI : public GameSave {
 public:
  enum Mode : u8 { IDLE, STARTUP, SAVING, LOADING, DELETING, CHECKING, CRITIC, SHUTDOWN, kModeCount };
  // The reason given to a delete or a check (the message index).
  enum Reason : u8 {
    REASON_FIRST_ALLOCATION = 0,
    REASON_REALLOCATION = 1,
    REASON_FAILED_LOAD = 2,
    REASON_FAILED_SAVE = 3,
    REASON_DELETE = 4
  };
  enum : s32 { kMessages = 14, kStepFailure = 20, kStepRescue = 21 };

  // Reads the current slot's header (file present or not).
  typedef void (*HeaderReader)(bool present);
  // Fill the streams before a save, take the data after a load; true on success.
  typedef bool (*StreamCallback)();

  struct Message {
    const char* key;
    const char* layout;
    u8 next;
  };

  GameSaveUI();
  ~GameSaveUI() override;

  // Declares the three files to the save block (which reads the card) with
  // the banner {"banner.tpl", "Dorvelkin", "", 1} (none on "ds"), empties the
  // headers and puts the flow at rest. False (logged) when the
  // files cannot be declared: every later operation then fails.
  bool Setup(HeaderReader header, StreamCallback postLoad, StreamCallback preSave);

  // Operations; false (logged) when refused.
  bool DoStartup();
  bool DoLoad();
  bool DoSave();
  // Deletes the current slot, asking first when confirm is set.
  bool DeleteSlot(bool confirm);
  void LaunchDelete(u8 reason, bool confirm);
  void LaunchCheck(u8 kind);
  // Opens message index (reusing the open box while keep message is set);
  // the step that follows it, or -1 for an index outside the table.
  s32 LaunchMsg(s32 index);
  // The open box asked to close and forgotten; keep message and quick cleared.
  void CloseMessage();
  // One frame; systemState: the game's system state code is set.
  void Update(bool systemState);

  // A second pass in the frame the first ended must not be refused.
  void ResetLastMode() { lastMode_ = IDLE; }
  void SetKeepMessage(bool keep) { keepMessage_ = keep ? 1 : 0; }

  Mode GetMode() const { return mode_; }
  Mode GetLastMode() const { return lastMode_; }
  s32 GetStep() const { return step_; }
  bool IsStarted() const { return started_ != 0; }
  // The last operation ended well (cleared when one starts).
  bool LastOperationOk() const { return lastOk_ != 0; }
  bool IsSaveEnabled() const { return saveEnabled_ != 0; }
  bool IsKeepMessage() const { return keepMessage_ != 0; }
  bool IsQuick() const { return quick_ != 0; }
  f32 GetTimer() const { return timer_; }
  u8 GetReason() const { return reason_; }
  u8 GetSlotCounter() const { return slotCounter_; }
  // The open box, or null (also once the message-box manager freed it).
  MsgBox* GetMessageBox() const;
  HeaderReader GetHeaderReader() const { return header_; }
  StreamCallback GetPostLoad() const { return postLoad_; }
  StreamCallback GetPreSave() const { return preSave_; }
  // Whether the current slot's file holds data (flag "has data").
  bool CurrentFileHasData() const;

  static const Message& GetMessage(s32 index);
  static const char* ModeName(s32 mode);

 private:
  void ProcessStartup();
  void ProcessSave(bool systemState);
  void ProcessLoad();
  void ProcessDelete();
  void ProcessChecks();
  void ProcessCritical();
  // The message box's answer: -1 no box, else its code (7 busy).
  s32 Answer() const;
  bool TickTimer();
  // A failed operation: its message closed, "WII_NAND_07" asked; retry goes
  // back to retryStep of the same mode.
  void Fail(const char* what, s32 retryStep);
  void AnswerFailure();
  // Ends the operation in IDLE with a log line: nothing more is done.
  void GiveUp(const char* why);
  void Finish(bool ok);
  void Start(Mode mode, s32 step);
  bool Refuse(const char* what);

  HeaderReader header_ = nullptr;
  StreamCallback postLoad_ = nullptr;
  StreamCallback preSave_ = nullptr;
  MsgBox* msg_ = nullptr;
  const char* failed_ = "";
  f32 timer_ = 0.0f;
  s32 step_ = 0;
  s32 retryStep_ = 0;
  Mode mode_ = IDLE;
  Mode lastMode_ = IDLE;
  u8 started_ = 0;
  u8 startFailed_ = 0;
  u8 slotCounter_ = 0;
  u8 reason_ = 0;
  u8 keepMessage_ = 0;
  u8 quick_ = 0;
  u8 saveEnabled_ = 1;
  u8 lastOk_ = 0;
  u8 rescueTold_ = 1;
};
